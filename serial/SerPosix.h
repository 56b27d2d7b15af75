#pragma once
// The device layer of this platform: serial devices through POSIX termios.
// Port number n ("\\.\COMn") maps to the path in the environment variable
// BSV_COM<n> when it is set, else to the first existing /dev/ttyUSB<n-1>,
// /dev/ttyACM<n-1>, /dev/ttyS<n-1>. Devices are opened non-blocking and raw,
// and locked so that a second open of the same device fails.
#include "serial/SerDevOps.h"
#include <cstdint>
#include <string>

namespace bsv {

// Installs this layer as the process-wide device operations (the component's
// activation of its default device layer).
void InstallPosixDeviceLayer();
const TDeviceOps &PosixDeviceOps();

// The device path of a port number, or empty when none exists.
std::string DevicePathForPort(int comNumber);
// The path a device name stands for: "\\.\COM<n>" through DevicePathForPort,
// anything else as a path.
std::string DevicePathForName(const std::string &name);

// Helpers of the port core's threads (the layer's part of waiting and writing).
// Modem lines as the bits of the port's status byte (0x10 CTS, 0x20 DSR, 0x40 RI,
// 0x80 DCD); false when the device has no modem lines (a pseudo-terminal).
bool PosixModemLines(TDevHandle dev, std::uint8_t &states);
// Writes what the device takes now: the count, 0 when it would block, or the
// negated system error.
int PosixWriteRaw(TDevHandle dev, const std::uint8_t *data, int len);
// Bytes waiting in the driver, 0 when unknown.
int PosixBytesWaiting(TDevHandle dev);

} // namespace bsv
