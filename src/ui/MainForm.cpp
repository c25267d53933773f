// SPDX-License-Identifier: MIT
#include "ui/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

#include "crawl/CrawlSession.h"
#include "files/SettingsFile.h"
#include "ui/BrowserCapture.h"
#include "ui/ClickLabel.h"
#include "ui/CrawlDisplay.h"
#include "ui/FileDialogs.h"
#include "ui/LinkCheckCommands.h"
#include "ui/ListPane.h"
#include "ui/MessageBoxes.h"
#include "ui/OverflowNotice.h"
#include "ui/PicUp.h"
#include "ui/QtUiThread.h"
#include "ui/SessionCommands.h"
#include "ui/SharedListModel.h"
#include "ui/SingleLineValidator.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

namespace {
// A named label parented to `parent`, left and vertically centred unless told otherwise.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(alignment);
  return label;
}
}  // namespace

// Order matters. The pages create the panes, which SetReferrers, SetListHandlers and BuildMenus
// use. BuildCommandPanel creates the labels handed to display_. FormCreate loads settings before
// Form2 is given ListLimit.
TFormCrt::TFormCrt(QWidget* parent) : QWidget(parent), ui_(std::make_unique<QtUiThread>()) {
  setObjectName(QStringLiteral("FormCrt"));
  setWindowTitle(texts::kWindowCaption);
  // 775 is the tab control's 630 plus the command panel's 145; the panel is placed at x = 630.
  setFixedSize(775, 403);
  move(199, 32);
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  font.setPixelSize(12);
  setFont(font);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 630, 403);
  PageControl1->setToolTip(QStringLiteral("解析"));
  PageControl1->addTab(BuildCrawlPage(), QStringLiteral("解析"));
  // Rows are 12 pixels high in these list pages and 13 in the editing list. ListPane shrinks the
  // font until its glyphs fit.
  PageControl1->addTab(BuildListPage(ListBox3, "ListBox3", lists_.ListBox3,
                                     QStringLiteral("ホームページ・リンク解析リスト"), 12),
                       QStringLiteral("解析Ｌｉｓｔ"));
  PageControl1->addTab(
      BuildListPage(ListBox2, "ListBox2", lists_.ListBox2, QStringLiteral("解析時リンク禁止"), 12),
      QStringLiteral("禁止ＵＲＬ"));
  PageControl1->addTab(BuildListPage(ListBox1, "ListBox1", lists_.ListBox1, QString(), 13),
                       QStringLiteral("List 編集"));
  PageControl1->addTab(BuildOptionPage(), QStringLiteral("Option"));
  PageControl1->addTab(BuildHelpPage(), QStringLiteral("ヘルプ"));
  // Both arrays are indexed by tab position, so each needs one entry for each of the six tabs
  // added above.
  const char* sheetNames[] = {"TabSheet1", "TabSheet2", "TabSheet4",
                              "TabSheet3", "TabSheet5", "TabSheet6"};
  const QString sheetHints[] = {
      QStringLiteral("解析状態表示"),     QStringLiteral("リンク解析リスト"),
      QStringLiteral("リンク禁止リスト"), QStringLiteral("リンク編集"),
      QStringLiteral("解析条件"),         QStringLiteral("ヘルプ")};
  for (int i = 0; i < PageControl1->count(); ++i) {
    PageControl1->widget(i)->setObjectName(QString::fromLatin1(sheetNames[i]));
    PageControl1->setTabToolTip(i, sheetHints[i]);
  }
  // ListBox3's model gets a pointer to lists_.Referrers, a member that lives as long as the
  // window.
  ListBox3->model().SetReferrers(&lists_.Referrers);
  BuildCommandPanel(this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Fires every 1000 ms into Timer1Timer once started; it is not started here.
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFormCrt::Timer1Timer);

  // Must follow BuildCrawlPage and BuildCommandPanel, which create the labels and bars passed in.
  display_ = new CrawlDisplay(this);
  display_->SetWidgets(
      {StaticText1, StaticText2, StaticText3, statusTexts, addressTexts, progressBars});
  listPaintTimer_ = new QTimer(this);
  // A 100 ms interval gives ten repaints a second while ThrottleListPaints holds the views' own
  // updates.
  listPaintTimer_->setInterval(100);
  connect(listPaintTimer_, &QTimer::timeout, this, &TFormCrt::RepaintLists);

  SetListHandlers();
  BuildMenus();
  // This context has no gate; Context() later adds &session_->Gate().
  session_ =
      std::make_unique<crawl::CrawlSession>(crawl::CrawlContext{hensu_, lists_, *ui_, *this});
  sessions_ = std::make_unique<SessionCommands>(*this);
  checks_ = std::make_unique<LinkCheckCommands>(*this);
  MakeDialogs();
  // Runs after every widget exists, since it fills the settings display and selects the first tab.
  FormCreate();
  Form1 = std::make_unique<TForm1>(this);
  Form2 = std::make_unique<TForm2>(hensu_.ListLimit, this);
}

// The list commands' file dialogs.
void TFormCrt::MakeDialogs() {
  SaveDialog1 = std::make_unique<FileDialog>(FileDialog::Kind::kSave);
  OpenDialog1 = std::make_unique<FileDialog>(FileDialog::Kind::kOpen, QStringLiteral("Txt"),
                                             QStringLiteral("テキスト (*.Txt)"));
  ExportDialog = std::make_unique<FileDialog>(FileDialog::Kind::kSave, QString(),
                                              QStringLiteral("書き出し (*)"));
}

// Destruction runs the same ordered shutdown as a close.
TFormCrt::~TFormCrt() { Shutdown(); }

void TFormCrt::Shutdown() {
  // A check borrows the session's clients: it ends first.
  checks_->Close();
  // Queued calls from the crawl's threads are released unrun, then every
  // fetch is cancelled and every thread joined.
  ui_->shutdown();
  // Only when a session file exists is the crawl stopped and waited for, so the final save sees a
  // finished run.
  if (sessions_->HasFile()) {
    // The last save, of the crawl as the close left it (pages cut short wait again).
    session_->RequestStop();
    session_->CancelFetches();
    session_->WaitForRun();  // its calls to this thread return at once now
  }
  // The final save runs before the session is destroyed, which it still needs.
  sessions_->SaveLastAndFlush();
  session_.reset();
}

// No Qt parent: the unique_ptr member owns the pane, and the page it is placed on owns its view.
// It takes the window's 12-pixel font.
std::unique_ptr<ListPane> TFormCrt::MakeListPane(const char* name, crawl::SharedList& list,
                                                 int lineHeight) {
  return std::make_unique<ListPane>(name, list, lineHeight, font(), nullptr);
}

// The new pane is stored into the caller's member through `pane`. The tooltip is set only when a
// hint is given; ListBox1 gets none.
QWidget* TFormCrt::BuildListPage(std::unique_ptr<ListPane>& pane, const char* name,
                                 crawl::SharedList& list, const QString& hint, int lineHeight) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  pane = MakeListPane(name, list, lineHeight);
  if (!hint.isEmpty()) pane->view()->setToolTip(hint);
  layout->addWidget(pane->view());
  return page;
}

// All five panes in one array, for ThrottleListPaints and RepaintLists.
std::array<ListPane*, 5> TFormCrt::ListPanes() const {
  return {AnaList.get(), AnserList.get(), ListBox3.get(), ListBox2.get(), ListBox1.get()};
}

QWidget* TFormCrt::BuildCrawlPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(2, 2, 2, 2);
  bar->addWidget(new QLabel(QStringLiteral(" URL")));
  Edit1 = new QLineEdit;
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setToolTip(QStringLiteral("ダブルクリックでＵＲＬを取り込み/貼り付け"));
  Edit1->setContextMenuPolicy(Qt::CustomContextMenu);
  // An address of any length, on one line.
  Edit1->setMaxLength(std::numeric_limits<int>::max());
  Edit1->setValidator(new SingleLineValidator(Edit1));
  // Lets eventFilter turn a double click on the field into CaptureBrowserUrl.
  Edit1->installEventFilter(this);
  bar->addWidget(Edit1);
  layout->addLayout(bar);

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setHandleWidth(2);
  splitter->setChildrenCollapsible(false);
  AnaList = MakeListPane("AnaList", lists_.AnaList, 12);
  AnaList->view()->setToolTip(QStringLiteral("解析待ちＵＲＬ"));
  AnserList = MakeListPane("AnserList", lists_.AnserList, 12);
  AnserList->view()->setToolTip(QStringLiteral("解析結果ＵＲＬ"));
  // Right-clicks on the results list do nothing; BuildMenus gives it no menu either.
  AnserList->view()->setContextMenuPolicy(Qt::NoContextMenu);
  splitter->addWidget(AnaList->view());
  splitter->addWidget(AnserList->view());
  // Starting heights only. The splitter's stretch of 1 takes any spare height, while the progress
  // panel below stays at its fixed 91 pixels.
  splitter->setSizes({126, 140});
  layout->addWidget(splitter, 1);

  layout->addWidget(BuildProgressPanel());
  return page;
}

// The five worker rows (status, address, bar) and the summary row below them.
QWidget* TFormCrt::BuildProgressPanel() {
  auto* progress = new QWidget;
  progress->setFixedHeight(91);
  auto* grid = new QGridLayout(progress);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(0);
  grid->setColumnMinimumWidth(0, 80);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(2, 125);
  // Indexed by worker number, so each array needs one name per crawl::kWorkers.
  const char* statusNames[] = {"StaticText5", "StaticText6", "StaticText7", "StaticText8",
                               "StaticText9"};
  const char* addressNames[] = {"StaticText12", "StaticText13", "StaticText15", "StaticText16",
                                "StaticText17"};
  auto* bars = new QHBoxLayout;
  bars->setSpacing(3);
  for (int n = 0; n < crawl::kWorkers; ++n) {
    // Reverses the order. With five workers, index 0 goes to grid row 4 and index 4 to row 0.
    const int row = crawl::kWorkers - 1 - n;  // worker 1 just above the summary row
    statusTexts[static_cast<size_t>(n)] = MakeLabel(progress, statusNames[n], QString());
    statusTexts[static_cast<size_t>(n)]->setFixedSize(80, 14);
    grid->addWidget(statusTexts[static_cast<size_t>(n)], row, 0);
    addressTexts[static_cast<size_t>(n)] = MakeLabel(progress, addressNames[n], QString());
    addressTexts[static_cast<size_t>(n)]->setFixedHeight(14);
    addressTexts[static_cast<size_t>(n)]->setMinimumWidth(10);
    grid->addWidget(addressTexts[static_cast<size_t>(n)], row, 1);
    auto* meter = new QProgressBar(progress);
    // Named ProgressBar1 upward, one past the worker index.
    meter->setObjectName(QStringLiteral("ProgressBar%1").arg(n + 1));
    meter->setOrientation(Qt::Vertical);
    meter->setRange(0, 100);
    meter->setValue(0);
    meter->setTextVisible(false);
    meter->setFixedWidth(20);
    progressBars[static_cast<size_t>(n)] = meter;
    bars->addWidget(meter);
  }
  // The row of bars spans every worker row in the third column.
  grid->addLayout(bars, 0, 2, crawl::kWorkers, 1, Qt::AlignHCenter);
  StaticText2 = MakeLabel(progress, "StaticText2", QStringLiteral("0"), Qt::AlignCenter);
  StaticText2->setStyleSheet(QStringLiteral("color: navy"));
  // Row kWorkers is the summary row, below all worker rows.
  grid->addWidget(StaticText2, crawl::kWorkers, 0);
  StaticText11 = MakeLabel(progress, "StaticText11", MarqueeInitialText(), Qt::AlignCenter);
  StaticText11->setMinimumWidth(10);
  // Its 87 bytes of text must fit the middle column whatever the frame.
  QFont marqueeFont = font();
  // A 10-pixel font against the window's 12.
  marqueeFont.setPixelSize(10);
  StaticText11->setFont(marqueeFont);
  grid->addWidget(StaticText11, crawl::kWorkers, 1);
  StaticText1 = MakeLabel(progress, "StaticText1", QStringLiteral("0"), Qt::AlignCenter);
  StaticText1->setToolTip(QStringLiteral("解析レベル"));
  grid->addWidget(StaticText1, crawl::kWorkers, 2);
  return progress;
}

void TFormCrt::BuildCommandPanel(QWidget* parent) {
  Panel3 = new HoverPanel(parent);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setGeometry(630, 0, 145, 403);
  // Builds a framed, clickable label. It sits at x 12 directly in Panel3 and at x 6 in the nested
  // panels, and highlights while the pointer moves over it.
  const auto command = [this](const char* name, const QString& caption, const QString& hint, int y,
                              QWidget* owner) {
    auto* label = new ClickLabel(caption, owner);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(hint);
    label->setGeometry(owner == Panel3 ? 12 : 6, y, 121, 25);
    label->setFrameShape(QFrame::StyledPanel);
    label->onMouseMove = [this, label] { Highlight(label, true); };
    return label;
  };
  // Label tops 30 pixels apart for 25-pixel-high labels leave a 5-pixel gap.
  Label2 = command("Label2", QStringLiteral("Start"), QStringLiteral("解析開始"), 12, Panel3);
  Label5 = command("Label5", QStringLiteral("ReStart"), QStringLiteral("解析停止から再実行"), 42,
                   Panel3);
  Label4 = command("Label4", QStringLiteral("Stop"), QStringLiteral("解析停止"), 72, Panel3);
  Label2->onClick = [this] { Label2Click(); };
  Label5->onClick = [this] { Label5Click(); };
  Label4->onClick = [this] { Label4Click(); };

  MakeLabel(Panel3, "Label1", QStringLiteral("Level"))->setGeometry(14, 108, 60, 16);
  StaticText4 = MakeLabel(Panel3, "StaticText4", QStringLiteral("0"), Qt::AlignCenter);
  StaticText4->setGeometry(80, 108, 50, 16);
  TrackBar1 = new QSlider(Qt::Horizontal, Panel3);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  TrackBar1->setToolTip(QStringLiteral("解析の深さ"));
  // Depth from 1 to 20, starting at 3. Each change goes to TrackBar1Change.
  TrackBar1->setRange(1, 20);
  TrackBar1->setValue(3);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setTickInterval(1);
  TrackBar1->setPageStep(1);
  TrackBar1->setGeometry(6, 126, 133, 30);
  connect(TrackBar1, &QSlider::valueChanged, this, &TFormCrt::TrackBar1Change);

  // Panel7 is a child of Panel3, so its geometry is relative to Panel3.
  Panel7 = new HoverPanel(Panel3);
  Panel7->setObjectName(QStringLiteral("Panel7"));
  Panel7->setFrameShape(QFrame::Box);
  Panel7->setGeometry(4, 172, 137, 108);
  Label6 = command("Label6", QStringLiteral("List Edit"), QStringLiteral("解析Ｌｉｓｔの検索削除"),
                   8, Panel7);
  Label6->onClick = [this] { Label6Click(); };
  auto* label3 = MakeLabel(Panel7, "Label3", QStringLiteral("List Count"), Qt::AlignCenter);
  label3->setGeometry(6, 40, 121, 16);
  StaticText3 = MakeLabel(Panel7, "StaticText3", QStringLiteral("0"), Qt::AlignCenter);
  StaticText3->setToolTip(QStringLiteral("解析Ｌｉｓｔの件数"));
  StaticText3->setGeometry(6, 58, 121, 16);
  StaticText19 = MakeLabel(Panel7, "StaticText19", QStringLiteral(" "), Qt::AlignCenter);
  StaticText19->setGeometry(6, 82, 121, 16);

  auto* panel6 = new QFrame(Panel3);
  panel6->setObjectName(QStringLiteral("Panel6"));
  panel6->setFrameShape(QFrame::Box);
  panel6->setGeometry(4, 300, 137, 95);
  MakeLabel(panel6, "Label7", QStringLiteral("List編集"), Qt::AlignCenter)
      ->setGeometry(6, 8, 121, 16);
  StaticText18 = MakeLabel(panel6, "StaticText18", QStringLiteral("0"), Qt::AlignCenter);
  StaticText18->setGeometry(6, 32, 121, 16);
  StaticText20 = MakeLabel(panel6, "StaticText20", QString(), Qt::AlignCenter);
  StaticText20->setGeometry(6, 58, 121, 16);

  // The pointer over a panel's background puts its labels back.
  Panel3->onMouseMove = [this] {
    for (ClickLabel* label : {Label2, Label4, Label5, Label6}) Highlight(label, false);
  };
  // Panel7 holds only Label6, so that is the only label it resets.
  Panel7->onMouseMove = [this] { Highlight(Label6, false); };
}

// On: bold, dark red (128, 0, 0). Off: regular weight and the window's own text colour.
void TFormCrt::Highlight(ClickLabel* label, bool on) {
  QFont labelFont = label->font();
  labelFont.setBold(on);
  label->setFont(labelFont);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText,
                   on ? QColor(128, 0, 0) : this->palette().color(QPalette::WindowText));
  label->setPalette(palette);
}

void TFormCrt::FormCreate() {
  // Defaults are set first, then the settings file is loaded over them. A reported problem names
  // the file and the reason.
  hensu_.FilterBusy = 0;
  hensu_.SetDefaults();
  // A file that exists but is refused is named, with the reason, before the
  // defaults (or an empty list) could replace it.
  if (const std::string problem = crawl::LoadSettings(hensu_); !problem.empty()) {
    ShowMessage(this,
                texts::kSettingsRefused.arg(FromBytes(crawl::SettingsFilePath(hensu_.SystemDir)),
                                            FromBytes(problem)),
                texts::kApplicationTitle);
  }
  ShowSettings();
  // When the forbidden file is refused, forbiddenFileKept_ stops SaveForbiddenList from
  // overwriting it. Whatever entries were read are still shown.
  std::vector<std::string> entries;
  if (const std::string problem = crawl::LoadForbiddenList(hensu_.SystemDir, entries);
      !problem.empty()) {
    forbiddenFileKept_ = true;
    ShowMessage(this,
                texts::kForbiddenListRefused.arg(
                    FromBytes(crawl::ForbiddenListPath(hensu_.SystemDir)), FromBytes(problem)),
                texts::kApplicationTitle);
  }
  // Sorted once and taken whole: 100,000 entries are not 100,000 inserts.
  lists_.ListBox2.AssignSorted(crawl::SortedLines(std::move(entries)));
  PageControl1->setCurrentIndex(0);
}

// closing_ skips the question once set, for example after EndForSignal. Answering no ignores the
// close and leaves the window open.
void TFormCrt::closeEvent(QCloseEvent* event) {
  if (closing_ || FormCloseQuery()) {
    closing_ = true;
    Shutdown();
    event->accept();
  } else {
    event->ignore();
  }
}

// Saves without asking. Setting closing_ makes any later closeEvent accept at once.
void TFormCrt::EndForSignal() {
  SaveSettings();
  SaveForbiddenList();
  closing_ = true;
  Shutdown();
}

bool TFormCrt::FormCloseQuery() {
  // Both saves happen before the question, so they are written even when the user answers no and
  // stays.
  SaveSettings();
  SaveForbiddenList();
  return AskYesNo(this, texts::kQuitQuestion, texts::kQuitCaption);
}

// On: every view stops painting, and the 100 ms timer repaints them. Off: views paint at every
// change again, and the timer stops.
void TFormCrt::ThrottleListPaints(bool on) {
  for (ListPane* pane : ListPanes()) pane->ThrottlePaints(on);
  if (on) {
    listPaintTimer_->start();
  } else {
    listPaintTimer_->stop();
  }
}

void TFormCrt::RepaintLists() {
  // Hidden panes, such as those on other tabs, are skipped by RepaintIfVisible.
  for (ListPane* pane : ListPanes()) pane->RepaintIfVisible();
}

// Shows the editing list's line count in StaticText18.
void TFormCrt::ListGyo() { StaticText18->setText(QString::number(lists_.ListBox1.Count())); }

void TFormCrt::ShowAnalysisCount() {
  StaticText3->setText(QString::number(lists_.ListBox3.Count()));
}

crawl::CrawlContext TFormCrt::Context() {
  // Unlike the constructor's context, this one carries the session's gate.
  return crawl::CrawlContext{hensu_, lists_, *ui_, *this, &session_->Gate()};
}

// Brings every display in line with a restored crawl: settings, start address, level, result count
// and both list counts.
void TFormCrt::ShowRestoredCrawl(const std::string& start) {
  ShowSettings();
  Edit1->setText(FromBytes(start));
  StaticText1->setText(QString::number(hensu_.LevelCount.load()));
  StaticText2->setText(QString::number(lists_.AnserList.Count()));
  ShowAnalysisCount();
  ListGyo();
}

void TFormCrt::Edit1DblClick() { CaptureBrowserUrl(); }

void TFormCrt::CaptureBrowserUrl() {
  bool found = false;
  // All four are asked, even after an answer: the last one that has an http
  // address (or https, with HTTPS pages on) wins.
  for (int index = 0; index < 4; ++index) {
    const QString address = RequestBrowserUrl(index);
    if (IsHttpAddress(address) == 0 || IsStartAddress(address)) {
      Edit1->setText(address);
      found = true;
    }
  }
  // The message appears only when none of the four answers was accepted.
  if (!found) ShowMessage(this, texts::kNoHttpInBrowser, texts::kApplicationTitle);
}

// Uses hensu_.IsPageAddress on the text's bytes.
bool TFormCrt::IsStartAddress(const QString& text) const {
  return hensu_.IsPageAddress(ToBytes(text));
}

bool TFormCrt::eventFilter(QObject* watched, QEvent* event) {
  // The double click is consumed, so the line edit's own double-click handling does not run. Other
  // events pass on.
  if (watched == Edit1 && event->type() == QEvent::MouseButtonDblClick) {
    Edit1DblClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tramo::ui
