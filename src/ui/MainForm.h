// SPDX-License-Identifier: MIT
#pragma once

// TFormCrt, the main window: the six pages (crawl page, analysis list,
// forbidden list, editing list, options, help), the command panel, the five
// list panes over the core's lists, and every command. It owns the crawl
// state, the lists and the crawl session, and shows the crawl through its
// CrawlView side. The commands live in files of their own: CrawlCommands,
// ListCommands, OptionPage, HelpPages.
//
// Every control's objectName is its name in the design (Edit1, ListBox3,
// Label2, TrackBar1, ...). REQUIRES: used on the user-interface thread only;
// the crawl reaches it through the QtUiThread it owns.

#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QGridLayout;
class QListView;
class QMenu;
class QProgressBar;
class QSlider;
class QTabWidget;
class QTimer;

namespace tramo::crawl {
enum class ExportFormat;
class CrawlSession;
class SharedList;
struct LineFilterRule;
struct OptionRow;
}  // namespace tramo::crawl

namespace tramo::ui {

class ClickLabel;
class CrawlDisplay;
class HoverPanel;
class LinkCheckCommands;
class ListPane;
class QtUiThread;
class SessionCommands;
class FileDialog;
class TForm1;
class TForm2;

class TFormCrt final : public QWidget, public crawl::CrawlView {
 public:
  explicit TFormCrt(QWidget* parent = nullptr);
  ~TFormCrt() override;

  // Ctrl-C, SIGTERM or SIGHUP: the window ends as a close does, without the
  // question; what a close saves is saved.
  void EndForSignal();

  crawl::Hensu& hensu() { return hensu_; }
  crawl::CrawlState& lists() { return lists_; }
  TForm1& form1() { return *Form1; }
  TForm2& form2() { return *Form2; }
  int marqueeFrame() const { return MarqueeFrame; }
  // For the window benchmark: the UI thread's counters, and pages finished so far.
  const QtUiThread& uiThread() const { return *ui_; }
  int64_t pagesFinished() const { return pagesFinished_; }
  void MarqueeFrameForTests(int frame) { MarqueeFrame = frame; }

  // Crawl commands (CrawlCommands.cpp).
  void Label2Click();
  void Label5Click();
  void Label4Click();
  void TrackBar1Change(int position);
  void Timer1Timer();
  void ShowMarquee();
  // The address field's double click: the front page of a running browser.
  void Edit1DblClick();
  void CaptureBrowserUrl();
  // "http://" at the beginning, or "https://" with HTTPS pages on.
  bool IsStartAddress(const QString& text) const;
  // The search-delete of the analysis list (SearchDelete.cpp).
  void Label6Click();

  // Settings (OptionPage.cpp).
  void ShowSettings();
  void SaveSettings();
  void ShowTimeOutText();

  // Counts.
  void ListGyo();
  void ShowAnalysisCount();

  // CrawlView, called on the user-interface thread.
  void SetLevelText(const std::string& text) override;
  void SetNextCountText(const std::string& text) override;
  void SetAnalysisCountText(const std::string& text) override;
  void SetWorkerStatus(int row, const std::string& text) override;
  void SetWorkerAddress(int row, const std::string& text) override;
  void SetWorkerProgress(int row, int position) override;
  void SetWorkerProgressMax(int row, int maximum) override;
  void ShowOverflowNotice(const std::string& text) override;
  void ShowNextLevelNotice(const std::string& text) override;
  void CrawlEnded() override;
  // Keeps count of https pages refused for their server's certificate.
  void PageFinished(const crawl::PageReport& report) override;

  // For the session and check commands.
  crawl::CrawlSession& session() { return *session_; }
  LinkCheckCommands& checks() { return *checks_; }
  // The crawl's context with the session's gate, for a check or a session file.
  crawl::CrawlContext Context();
  // During a crawl: the message, and true.
  bool RefuseDuringCrawl();
  // The user has chosen the forbidden list: it is saved (and may be written over).
  void ForbiddenListChosen();
  // A restored crawl: its settings, start address, level and counts.
  void ShowRestoredCrawl(const std::string& start);
  // Starts the run marquee and paints as Start and ReStart do.
  void ShowRunStarting();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void MakeDialogs();
  // FormCloseQuery: true when the window may close.
  bool FormCloseQuery();
  void Shutdown();

  // Building (MainForm.cpp, OptionPage.cpp, HelpPages.cpp).
  QWidget* BuildCrawlPage();
  QWidget* BuildProgressPanel();
  QWidget* BuildListPage(std::unique_ptr<ListPane>& pane, const char* name, crawl::SharedList& list,
                         const QString& hint, int lineHeight);
  void BuildCommandPanel(QWidget* parent);
  QWidget* BuildOptionPage();
  QWidget* BuildExtensionBox();
  // The option table's check boxes, the CA file and the politeness box.
  void BuildAddedOptions(QGridLayout* grid);
  QWidget* BuildHelpPage();
  std::unique_ptr<ListPane> MakeListPane(const char* name, crawl::SharedList& list, int lineHeight);
  std::array<ListPane*, 5> ListPanes() const;

  // Lists (ListCommands.cpp).
  void BuildMenus();
  // The keys and double clicks of the list panes.
  void SetListHandlers();
  // A double click on a line: it opens (not during a crawl).
  void OpenLine(ListPane& pane, int row);
  // During a crawl a double click is refused, with the message.
  bool RefuseDoubleClick();
  void CopyToClipboard(const std::vector<std::string>& lines);
  std::vector<std::string> ClipboardLines() const;
  // With HTTPS pages on and a CA file named: says once, in one message,
  // which file cannot serve and why, and returns true.
  bool RefuseBadCaFile();
  // A text option (the added extensions) that is not one the option takes:
  // said once, naming the bad part, and true.
  bool RefuseBadOptionText();
  void URLList1Click();
  void URLList2Click();
  void Copy1Click();
  void N3Click();
  void Delete3Click();
  void Cut1Click();
  void Copy2Click();
  void Delete1Click();
  void Paste1Click();
  void N7Click();
  void N8Click();
  void Paste2Click();
  void Delete4Click();
  void Copy3Click();
  void Delete5Click();
  void N13Click();
  void Edit5Click();
  void Delete2Click();
  void SaveForbiddenList();
  // List files (ListFileCommands.cpp).
  void N1Click();
  void Open2Click();
  void Open1Click();
  void SaveAs1Click();
  // Writes `list` to `path`; false, after the message, when it cannot.
  bool WriteListTo(const QString& path, const crawl::SharedList& list);
  // The "書き出し" submenu of `owner`'s menu `popup`, for `list`.
  void AddExportMenu(QMenu* popup, const char* prefix, crawl::SharedList& list);
  // Writes `list` for a download tool, each address with its referring page.
  void ExportList(crawl::SharedList& list, crawl::ExportFormat format);
  // Search-delete (SearchDelete.cpp).
  void N17Click();
  void N11Click();
  // The pass over `list` by `rule`, sliced so the window stays responsive.
  void FilterList(crawl::SharedList& list, const crawl::LineFilterRule& rule);
  // While a crawl runs the list panes repaint ten times a second, not at
  // every line the crawl files.
  void ThrottleListPaints(bool on);
  void RepaintLists();
  // Hover highlighting of the command labels.
  void Highlight(ClickLabel* label, bool on);

  crawl::Hensu hensu_;
  crawl::CrawlState lists_;
  std::unique_ptr<QtUiThread> ui_;
  std::unique_ptr<crawl::CrawlSession> session_;
  std::unique_ptr<SessionCommands> sessions_;
  std::unique_ptr<LinkCheckCommands> checks_;
  int MarqueeFrame = 0;
  // The https pages of this run refused for their certificate, and the first of them.
  int certificateRefusals_ = 0;
  int64_t pagesFinished_ = 0;
  crawl::PageReport firstRefusal_;
  bool closing_ = false;
  // The forbidden-list file exists but could not be read whole: it is not
  // written over (by a close or a save) until the user, told so, changes the list.
  bool forbiddenFileKept_ = false;
  CrawlDisplay* display_ = nullptr;  // the crawl's texts and bars, throttled
  QTimer* listPaintTimer_ = nullptr;

  // Controls, named as in the design; tests find them by those names.
  QTabWidget* PageControl1 = nullptr;
  QTabWidget* PageControl2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  // The list panes, named as their views (after the lists they show).
  std::unique_ptr<ListPane> AnaList;
  std::unique_ptr<ListPane> AnserList;
  std::unique_ptr<ListPane> ListBox3;
  std::unique_ptr<ListPane> ListBox2;
  std::unique_ptr<ListPane> ListBox1;
  HoverPanel* Panel3 = nullptr;
  HoverPanel* Panel7 = nullptr;
  ClickLabel* Label2 = nullptr;
  ClickLabel* Label5 = nullptr;
  ClickLabel* Label4 = nullptr;
  ClickLabel* Label6 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QSlider* TrackBar3 = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  QLabel* StaticText4 = nullptr;
  QLabel* StaticText10 = nullptr;
  QLabel* StaticText11 = nullptr;
  QLabel* StaticText14 = nullptr;
  QLabel* StaticText18 = nullptr;
  QLabel* StaticText19 = nullptr;
  QLabel* StaticText20 = nullptr;
  std::array<QLabel*, crawl::kWorkers> statusTexts{};         // StaticText5 to StaticText9
  std::array<QLabel*, crawl::kWorkers> addressTexts{};        // StaticText12, 13, 15, 16, 17
  std::array<QProgressBar*, crawl::kWorkers> progressBars{};  // ProgressBar1 to ProgressBar5
  std::array<QCheckBox*, 7> checkBoxes{};                     // CheckBox1 to CheckBox7
  QLineEdit* EditCaFile = nullptr;                            // its authorities (an option)
  // The check boxes of the option table's rows (CheckBoxHttps, CheckBoxSameHost, ...).
  std::vector<std::pair<const crawl::OptionRow*, QCheckBox*>> optionBoxes_;
  // Its text fields (EditAddedExtensions).
  std::vector<std::pair<const crawl::OptionRow*, QLineEdit*>> optionFields_;
  QCheckBox* CheckBoxPolite = nullptr;  // the politeness set
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QTimer* Timer1 = nullptr;
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<TForm2> Form2;
  std::unique_ptr<FileDialog> SaveDialog1;
  std::unique_ptr<FileDialog> OpenDialog1;
  std::unique_ptr<FileDialog> ExportDialog;  // the exports for download tools
  QString EditFileName;
};

}  // namespace tramo::ui
