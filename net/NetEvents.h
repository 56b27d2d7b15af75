#pragma once
// Event types of the internet transfer components. Each event is a plain
// callable that its owner assigns and clears; Sender is the object firing it.
#include <QString>
#include <functional>

class QObject;

namespace bsv {

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TNotifyMsg = std::function<void(QObject *Sender, const QString &aMsg)>;

} // namespace bsv
