#pragma once
// Qt's own texts (message-box buttons, file dialogs) in Traditional Chinese, as the rest of
// the program reads.

namespace tv {

// Loads Qt's Traditional Chinese translations into the running application; false when they
// are not installed (Qt's English texts stay).
bool useQtChineseTexts();

}  // namespace tv
