// SPDX-License-Identifier: MIT
#pragma once

// Every text the window shows, in one place, and the one helper pair that
// turns the core's byte strings into QString and back. Lines and addresses
// are bytes: shown as UTF-8 when they are valid UTF-8, otherwise as CP932
// (Shift_JIS); typed or pasted text enters the core as UTF-8.

#include <QString>

#include "http/SockErrors.h"

#include <string>
#include <string_view>

namespace tramo::crawl {
struct CheckResult;
}

namespace tramo::ui {

QString FromBytes(std::string_view bytes);
std::string ToBytes(const QString& text);

// The marquee line: frame 0 to 9 while a crawl runs, and the text it has
// before the first Start or ReStart.
QString MarqueeFrameText(int frame);
QString MarqueeInitialText();

namespace texts {
inline const QString kApplicationTitle = QStringLiteral("ホームページのリンクを解析");
inline const QString kWindowCaption = QStringLiteral("ホームページ・トラモ");

// Messages and their captions.
inline const QString kConfirm = QStringLiteral("確認");
inline const QString kNoHttp = QStringLiteral("http://が有りません");
inline const QString kNoHttpInBrowser = QStringLiteral("「http://」が有りません");
inline const QString kRefusedDuringCrawl = QStringLiteral("　解析中にこの機能は使用できません。");
inline const QString kStopCaption = QStringLiteral("  停止確認");
inline const QString kStopQuestion =
    QStringLiteral("　<<  解析を停止しますか？  >>\r\r  現在の解析終了後に停止します");
inline const QString kCannotShowDuringCrawl = QStringLiteral("解析中は表示できません");
inline const QString kCannotWrite = QStringLiteral("書き込みができません。");
inline const QString kWriteErrorCaption = QStringLiteral("ファイルの書き込みエラー");
inline const QString kQuitQuestion = QStringLiteral("終了しますか？ ");
inline const QString kQuitCaption = QStringLiteral("終了確認");
inline const QString kCannotCreateFile = QStringLiteral("ファイル %1 を作成できません");
inline const QString kCannotOpenFile = QStringLiteral("ファイル %1 は開けません");
inline const QString kNoData = QStringLiteral("データがありません");
inline const QString kExportLeftOut =
    QStringLiteral("%1 行はアドレスではないか長すぎるため、書き出しに含めませんでした。");
inline const QString kCannotEditDuringCrawl = QStringLiteral("解析中は編集できません");
inline const QString kSearchDeleteRunning = QStringLiteral("検索削除中");
inline const QString kResumeQuestion = QStringLiteral("保存された解析を再開しますか？");
inline const QString kCannotOpenSession =
    QStringLiteral("セッションファイル %1 を開けません（%2）");
// A check's status as the check window shows it: 正常, the status number,
// or the failure in words (the copied TSV keeps tramo-cli's words).
QString CheckStatusText(const crawl::CheckResult& result);
// Why a file could not be read, in the user's words where the system's
// words (a strerror text) are the common ones; otherwise those words.
QString FileReadReason(const std::string& error);
inline const QString kCaFileUnreadable =
    QStringLiteral("認証局のファイル %1 を使えません（読み込めません：%2）");
inline const QString kCaFileNoCertificate =
    QStringLiteral("認証局のファイル %1 を使えません（PEM 形式の証明書がありません）");
inline const QString kBadAddedExtension = QStringLiteral(
    "追加の拡張子 %1 は使えません（ドットと英数字2〜4文字で、空白かコンマで区切ります。例: .webp "
    ".avif）");
// Why a session file was refused, in the user's words.
QString SessionRefusalReason(const std::string& error);
inline const QString kRestoreForbiddenQuestion = QStringLiteral(
    "保存された解析には禁止リストが %1 件あります。\n禁止リストをこの内容に置き換えますか？");
// A settings or forbidden-list file that exists but could not be used.
inline const QString kSettingsRefused =
    QStringLiteral("設定ファイル %1 を読み込めませんでした（%2）。\n既定の設定で始めます。");
inline const QString kForbiddenListRefused = QStringLiteral(
    "禁止リストのファイル %1 を読み込めませんでした（%2）。\n"
    "禁止リストを変更するまで、このファイルには書き込みません。");

// Time-out descriptions, by range.
// After a run in which https pages were refused for their server's certificate.
inline const QString kCertificateNotice = QStringLiteral(
    "HTTPSのページ %1件は、サーバーの証明書を確認できないため解析しませんでした。\n\n"
    "最初のページ：%2\n理由：%3");
// The reason of a certificate refusal, in the user's words.
inline QString CertificateReason(http::Failure kind) {
  switch (kind) {
    case http::Failure::kCertificateExpired:
      return QStringLiteral("証明書の有効期限が切れています");
    case http::Failure::kCertificateHostMismatch:
      return QStringLiteral("証明書がこのサーバーの名前のものではありません");
    default:
      return QStringLiteral("証明書の発行元を確認できません");
  }
}
inline const QString kTimeOutSmall = QStringLiteral(" 非常に小さいサイズをダウンロード");
inline const QString kTimeOutStandard = QStringLiteral(" 標準");
inline const QString kTimeOutLong = QStringLiteral(" ダウンロードに３分以上かかる");
}  // namespace texts

}  // namespace tramo::ui
