// SPDX-License-Identifier: MIT
#pragma once

// Qt's own Japanese texts (the standard buttons of message boxes and
// dialogs read はい, いいえ, キャンセル), from the system's Qt translations.

namespace tramo::ui {

// Installs the translation into the running application; false when the
// system has none (the texts then stay English). REQUIRES: a
// QCoreApplication exists; called on its thread, before widgets are made.
bool InstallQtTranslation();

}  // namespace tramo::ui
