// The program's only contact with the desktop shell: open a project file or folder with its
// default handler, show one in the file manager, and open a web page in the browser.
#pragma once

#include <QString>

namespace tracknook {

// Opens a file or folder as a double-click in the file manager would; false when nothing could
// be started for it (no handler for the kind of file).
bool open_it(const QString& path);
// Shows a file or folder in the file manager; false when nothing could be started.
bool reveal_in_finder(const QString& path);
// The English text of the reveal entry for this system, to pass through the window's translation.
QString reveal_label();
// Opens a web (http or https) address in the default browser; false when none could be started
// or the address was refused.
bool open_url(const QString& url);

}  // namespace tracknook
