/*
 * Keeps the process-wide device operation vector behind one mutex: stubs fill it until a layer
 * installs its functions, and readers get a copy through CurrentDeviceOps. The bulk installer and
 * the three single setters write separate fields, so neither undoes the other; only
 * SetDefaultDeviceOps resets every field.
 */
#include "serial/SerDevOps.h"

#include "serial/SerExcept.h"
#include <mutex>

namespace bsv {

namespace {

int StubState(std::string_view, TDeviceState &) { return ser::ecNullApi; }
int StubDev(TDevHandle) { return ser::ecNullApi; }
int StubWrite(TDevHandle, const std::uint8_t *, int) { return ser::ecNullApi; }
int StubNone() { return ser::ecNullApi; }
int StubChar(TDevHandle, char) { return ser::ecNullApi; }
int StubSetState(TDevHandle, const TDeviceState &) { return ser::ecNullApi; }
int StubNoOp() { return 0; }
int StubRead(TDevHandle, std::uint8_t *, int) { return ser::ecNullApi; }
int StubOpen(const std::string &) { return ser::ecNullApi; }
int StubGetState(TDevHandle, TDeviceState &) { return ser::ecNullApi; }
// Unlike the other stubs this answers a positive 3001, and StubNoOp answers 0, so these two read
// as success to callers.
int StubStatus() { return 3001; }
int StubErrors(TDevHandle, TDeviceErrors &) { return ser::ecNullApi; }
int StubInt(TDevHandle, int) { return ser::ecNullApi; }
void StubIdle() {}
void StubAttach(TDevHandle, bool) {}
bool StubQueue(TDevHandle, int, int) { return false; }

// Positional initialisation: each stub must stay in the order of the TDeviceOps fields.
constexpr TDeviceOps Stubs{StubState, StubDev,  StubDev,      StubWrite,  StubNone, StubChar,
                           StubSetState, StubNoOp, StubDev,   StubRead,   StubOpen, StubGetState,
                           StubStatus, StubErrors, StubInt,  StubInt,    StubIdle, StubAttach,
                           StubQueue};

std::mutex g_mutex;
TDeviceOps g_ops = Stubs;

} // namespace

void SetDeviceLayerOps(const TDeviceOps &ops)
{
    std::lock_guard lock(g_mutex);
    // Idle, Attach and QueueSizes are saved and put back, so installing a layer keeps what their
    // own setters chose.
    const auto idle = g_ops.Idle;
    const auto attach = g_ops.Attach;
    const auto queue = g_ops.QueueSizes;
    g_ops = ops;
    g_ops.Idle = idle;
    g_ops.Attach = attach;
    g_ops.QueueSizes = queue;
}

void SetDeviceIdleOp(void (*op)())
{
    std::lock_guard lock(g_mutex);
    // A null operation restores the stub rather than leaving a null pointer to be called.
    g_ops.Idle = op ? op : StubIdle;
}

void SetDeviceAttachOp(void (*op)(TDevHandle, bool))
{
    std::lock_guard lock(g_mutex);
    g_ops.Attach = op ? op : StubAttach;
}

void SetDeviceQueueSizeOp(bool (*op)(TDevHandle, int, int))
{
    std::lock_guard lock(g_mutex);
    g_ops.QueueSizes = op ? op : StubQueue;
}

void SetDefaultDeviceOps()
{
    std::lock_guard lock(g_mutex);
    g_ops = Stubs;
}

TDeviceOps CurrentDeviceOps()
{
    std::lock_guard lock(g_mutex);
    return g_ops;
}

} // namespace bsv
