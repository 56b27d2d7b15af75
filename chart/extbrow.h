#pragma once
// Opens a web link in the user's browser. The link is always one argument of
// the browser's command (the BROWSER environment variable) or goes to the
// desktop's opener; it is never passed through a shell, characters a shell
// treats specially reach BROWSER percent-encoded (BROWSER may itself be a
// shell wrapper), and only http and https links open, so a link read from a
// downloaded desktop cannot run a command.
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace bsv {

// The command that opens http links: $BROWSER as read at start-up ('' when unset).
extern std::string BrowserCommand;
// Reads BrowserCommand from the environment again.
void ReadBrowserCommand();

// Opens URL when it is an http or https link; anything else is ignored
// without a message. NewWindow is a wish the browser may not honour.
void OpenURLInBrowser(const std::string &URL, bool NewWindow);

// Starts a program with its arguments, detached; false when it cannot start.
using BrowserLauncher = std::function<bool(const QString &Program, const QStringList &Args)>;
// Installs a launcher (tests); nullptr restores the detached process start.
void SetBrowserLauncher(BrowserLauncher Launcher);

} // namespace bsv
