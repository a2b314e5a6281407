#pragma once
// The Open, Save As and folder dialogs without a dialog control: the calling screen fills the
// settings below, then calls one routine per dialog. Paths come back cut at their end.

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <string>
#include <string_view>

namespace tv {

// Description and pattern pairs, each item followed by "|": "Text (*.txt)|*.txt|".
inline std::string gDlgFilter;
inline std::string gOpenTitle;  // "" gives the dialog's own title
inline std::string gSaveTitle;
inline std::string gBrowseTitle;
inline bool gBrowseDirsOnly = false;
// Owns every dialog; a closed form leaves none rather than a dangling window.
inline QPointer<QWidget> gDlgOwner;

// Every "|" turned into NUL, one for one.
std::string CvtFilter(std::string_view filter);
// The "|" filter as Qt's filter list; ";" between patterns becomes a blank, a description
// without its pattern is dropped.
QStringList qtFilters(std::string_view filter);

// Open dialog. Cancel returns false and leaves both out-arguments as they were.
bool SelectFile(const std::string& initialFolder, std::string& fileName,
                std::string* fileTitle = nullptr);
std::string ShowOpen();
std::string ShowOpenAt(const std::string& initialFolder, std::string* fileTitle = nullptr);
// Save As; an existing file is replaced only when the user agrees.
std::string ShowSave();

// The folder browser for import folders; the chosen folder goes into the text box.
void SelectDir(QWidget& owner, QLineEdit& textBox);
std::string BrowseFolder();

// The name a file manager shows for the path; "" when it does not exist.
std::string GetDisplayName(const std::string& path);

}  // namespace tv
