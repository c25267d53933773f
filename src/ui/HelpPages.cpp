// SPDX-License-Identifier: MIT
// The help pages of the main window: read-only texts written for this
// program, and the About page with its link.

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/MainForm.h"
#include "ui/ShellOpen.h"

namespace tramo::ui {

namespace {

// The download page, opened by the About page's link and shown in its text.
constexpr const char* kDownloadPage = "http://tramo.example/";

// A read-only plain text editor, so the help can still be selected and copied.
QWidget* HelpText(const char* name, const QString& text) {
  auto* edit = new QPlainTextEdit(text);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}

// A label that opens the download page on a double click (StaticText21DblClick).
class LinkLabel final : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // A double click anywhere on the label opens the page; the event does not go on to QLabel.
  void mouseDoubleClickEvent(QMouseEvent*) override {
    ShellOpen(QString::fromLatin1(kDownloadPage));
  }
};

// The page has no parent until addTab takes it into PageControl2.
QWidget* AboutPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet13"));
  auto* layout = new QVBoxLayout(page);
  auto* box = new QFrame;
  box->setFrameShape(QFrame::Box);
  auto* lines = new QVBoxLayout(box);
  for (const QString& line :
       {QStringLiteral("プログラム名：　　　　　　　　　　　Ｔｒａｍｏ　（ホームページ・トラモ）"),
        QStringLiteral("プログラムバージョン　　　　　　　Ｖｅｒ　２．０２"),
        QStringLiteral("プルグラム区分　　　　　　　　　　フリーソフト"),
        QStringLiteral(
            "作者：　　　　　　　　　　　　　　Ｔｒａｍｏ 開発チーム　（２０２６年１２月）")}) {
    lines->addWidget(new QLabel(line));
  }
  layout->addWidget(box);
  auto* link = new LinkLabel(QStringLiteral("最新のプログラムは　　　　") +
                             QString::fromLatin1(kDownloadPage));
  link->setObjectName(QStringLiteral("StaticText21"));
  // Styled like a link; QLabel does not open it itself, the double-click handler does.
  link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline; font-size: 13px"));
  link->setCursor(Qt::PointingHandCursor);
  layout->addWidget(link);
  // The stretch keeps the box and the link at the top of the page.
  layout->addStretch();
  return page;
}

}  // namespace

namespace {

// The help pages before and after the About page: the page's object name,
// its text and its tab's caption (UTF-8).
struct HelpSheet {
  // All three strings are UTF-8, converted with fromUtf8 when the tab is built.
  const char* name;
  const char* text;
  const char* caption;
};

// Five sheets come first, so the About page lands at index 5.
const HelpSheet kSheetsBeforeAbout[] = {
    {"TabSheet7",
     "解析ページ\n\n"
     "一番上の「URL」欄に、解析を始めるページのアドレス（http:// "
     "で始まるもの）を入れます。"
     "右クリックの「貼り付け」で貼り付けるか、ダブルクリックすると、開いているブラウザが"
     "表示しているページのアドレスを取り込みます。\n\n"
     "その下の一覧は解析待ちのＵＲＬです。解析を止めている間は、右クリックで選んだ行や"
     "総ての行を削除できます。\n\n"
     "中ほどの一覧は、解析したページで見つかった次の階層のページです。\n\n"
     "下の欄は五つのダウンロードの進み具合です。左に状態、中ほどに取得中のアドレス、"
     "右に受信の棒と解析レベルが表示されます。",
     "解析"},
    {"TabSheet8",
     "解析Ｌｉｓｔ\n\n"
     "解析で見つかった、選んだ種類のファイルのアドレスの一覧です。\n\n"
     "行をダブルクリックすると既定のブラウザで表示します。右クリックのメニューで、"
     "選んだ行の削除、文字を指定しての検索削除、ファイルへの保存、"
     "List 編集への追加、クリップボードへのコピーができます。"
     "コピーしたアドレスはダウンロードツールに貼り付けて使います。",
     "解析Ｌｉｓｔ"},
    {"TabSheet9",
     "禁止ＵＲＬ\n\n"
     "ここにある文字をアドレスのどこかに含むページは、解析しません。\n\n"
     "例：サイト全体を除くには http://www.example.com/ のようにサイトのアドレスを、"
     "一つのフォルダだけを除くには http://www.example.com/old/ のようにフォルダまでの"
     "アドレスを入れます。\n\n"
     "右クリックの「貼り付け」でクリップボードの行を加え、「削除」で選んだ行を消します。"
     "変更はすぐにファイルに保存されます。",
     "禁止ＵＲＬ"},
    {"TabSheet10",
     "Ｌｉｓｔ編集\n\n"
     "アドレスを自由に集めて整理するための一覧です。解析Ｌｉｓｔから追加したり、"
     "クリップボードから貼り付けたり、テキストファイルから読み込んだりできます。\n\n"
     "右クリックのメニューで、切り取り、コピー、削除、貼り付け、総てのコピー、"
     "ファイルを開く、上書き保存、名前を付けて保存、総ての削除、検索削除ができます。",
     "Ｌｉｓｔ編集"},
    {"TabSheet11",
     "Ｏｐｔｉｏｎ\n\n"
     "拡張子：解析Ｌｉｓｔに集めるファイルの種類を選びます。「総てを選択」では、"
     "拡張子のある総てのファイルを集めます。\n\n"
     "ﾀｲﾑｵﾊﾞｰ：サーバーが応答しない時に、エラーとするまでの秒数です。\n\n"
     "Port、Proxy、ProxyPort：プロキシを通す必要がある時だけ設定して下さい。\n\n"
     "HTTPSのページも解析する：https:// のページも取得して解析します。"
     "サーバーの証明書はシステムの認証局（「認証局」欄にファイルを指定すれば"
     "その認証局）で確認し、確認できないページは解析しません。\n\n"
     "開始アドレスと同じホストだけをたどる、フォルダより上はたどらない、"
     "各ページを一度だけ取得する：たどるページを絞ります。\n\n"
     "srcset・data-src・CSSの画像も解析する：srcset の大きい画像、"
     "遅延読み込みの data-src などの属性、og:image、CSS の url() "
     "のアドレスも集めます。\n\n"
     "サーバーに配慮して巡回する：他の人のサイトを巡回する時に使います。"
     "サーバーの robots.txt に従い（禁止されたページは取得しません）、"
     "同じサーバーへは1秒以上の間をあけ、同時に2つまで取得します。"
     "サーバーが混雑を知らせた時（429・503）は、指示された時間（指示が無ければ"
     "10秒から倍々に）待ってから2回まで取り直します。自分のサイトを速く"
     "巡回する時は外して下さい。",
     "Ｏｐｔｉｏｎ"},
};

// One sheet follows the About page, at index 6.
const HelpSheet kSheetsAfterAbout[] = {
    {"TabSheet12",
     "使い方\n\n"
     "１．ブラウザで解析したいページを表示します。\n"
     "２．「URL」欄をダブルクリックしてアドレスを取り込むか、アドレスを貼り付けます。\n"
     "３．Option のページで集めるファイルの種類を選び、右の「Level」で深さを選びます。\n"
     "４．「Start」を押します。止める時は「Stop」を押します。\n"
     "５．終わったら解析Ｌｉｓｔのページで、要らない行を削除したり検索削除したりします。\n"
     "６．必要なアドレスを選んで右クリックの「コピー」でクリップボードに移し、"
     "ダウンロードツールに貼り付けます。",
     "使い方"},
};

}  // namespace

QWidget* TFormCrt::BuildHelpPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // No margins, so the tab widget fills the help page.
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl2 = new QTabWidget;
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  // Builds a text widget and its tab together; addTab parents the widget to PageControl2.
  const auto add = [this](const HelpSheet& sheet) {
    PageControl2->addTab(HelpText(sheet.name, QString::fromUtf8(sheet.text)),
                         QString::fromUtf8(sheet.caption));
  };
  for (const HelpSheet& sheet : kSheetsBeforeAbout) add(sheet);
  PageControl2->addTab(AboutPage(), QStringLiteral("プログラムに付いて"));
  for (const HelpSheet& sheet : kSheetsAfterAbout) add(sheet);
  // Index 5 is the About page only while kSheetsBeforeAbout holds five sheets; adding or removing
  // one there moves it.
  PageControl2->setCurrentIndex(5);  // the About page
  layout->addWidget(PageControl2);
  return page;
}

}  // namespace tramo::ui
