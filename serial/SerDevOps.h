#pragma once
// The device operations: the only road from the port core to a device. A
// device layer installs its operations into the process-wide vector; every
// port copies the vector when it opens, so installing a layer later does not
// touch ports already open. Until a layer is installed the stubs answer
// -3001 (no device layer).
#include <cstdint>
#include <string>
#include <string_view>

namespace bsv {

using TDevHandle = int; // a file descriptor; -1 for none

// Line settings as the device layer keeps them.
struct TDeviceState {
    int Baud = 19200;  // bits per second
    int DataBits = 8;  // 5..8
    int Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int StopBits = 0;  // 0 one, 1 one and a half, 2 two
    unsigned Flow = 0; // core flow flags (dfXxx below)
    char XOnChar = 17;
    char XOffChar = 19;
    int XOnLim = 0;  // resume when this many bytes or fewer wait
    int XOffLim = 0; // stop when this much room is left
};

// Flow flags of TDeviceState.Flow.
namespace devflow {
constexpr unsigned DtrHandshake = 1;
constexpr unsigned RtsHandshake = 2;
constexpr unsigned OutxDsr = 4;
constexpr unsigned OutxCts = 8;
constexpr unsigned InX = 16;  // receive-side XON/XOFF
constexpr unsigned OutX = 32; // transmit-side XON/XOFF
} // namespace devflow

// Error bits and queue counts of GetErrors.
struct TDeviceErrors {
    unsigned Errors = 0; // devErrOverrun, devErrParity, devErrFrame, devErrBreak
    int InQue = 0;
    int OutQue = 0;
};
constexpr unsigned devErrOverrun = 1, devErrParity = 2, devErrFrame = 4, devErrBreak = 16;

// Escape functions.
constexpr int escSetRts = 3, escClrRts = 4, escSetDtr = 5, escClrDtr = 6;
// Flush queues.
constexpr int flushOutput = 0, flushInput = 1;

struct TDeviceOps {
    int (*BuildState)(std::string_view settings, TDeviceState &st);
    int (*ClearBreak)(TDevHandle dev);
    int (*CloseDevice)(TDevHandle dev);
    int (*WriteBlock)(TDevHandle dev, const std::uint8_t *data, int len);
    int (*Unsupported)();
    int (*TransmitChar)(TDevHandle dev, char c);
    int (*SetState)(TDevHandle dev, const TDeviceState &st);
    int (*NoOp)();
    int (*SetBreak)(TDevHandle dev);
    int (*ReadBlock)(TDevHandle dev, std::uint8_t *buf, int len);
    // The device handle, or a negative error (the negated system error).
    int (*OpenDevice)(const std::string &name);
    int (*GetState)(TDevHandle dev, TDeviceState &st);
    int (*StatusQuery)();
    int (*GetErrors)(TDevHandle dev, TDeviceErrors &errs);
    int (*Flush)(TDevHandle dev, int queue);
    int (*Escape)(TDevHandle dev, int func);
    // Installed one by one.
    void (*Idle)();
    void (*Attach)(TDevHandle dev, bool attach);
    bool (*QueueSizes)(TDevHandle dev, int inSize, int outSize);
};

// The sixteen operations installed together (Idle, Attach and QueueSizes of
// `ops` are ignored).
void SetDeviceLayerOps(const TDeviceOps &ops);
void SetDeviceIdleOp(void (*op)());
void SetDeviceAttachOp(void (*op)(TDevHandle, bool));
void SetDeviceQueueSizeOp(bool (*op)(TDevHandle, int, int));
// The stubs (what a process has before any layer is installed).
void SetDefaultDeviceOps();
// A copy of the process-wide vector.
TDeviceOps CurrentDeviceOps();

} // namespace bsv
