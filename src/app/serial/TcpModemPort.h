#pragma once

#include <memory>
#include <string>

#include "modem/BuiltInModem.h"
#include "serial/Port.h"

class QTcpSocket;

namespace tarvu {

// The built-in modem behind the serial port's seam: what the worker writes goes to the modem's command
// interpreter or, once a call is up, over a TCP connection; what the modem and the host say comes back through
// read(). The socket is made and used in the worker thread only, with its blocking waits, under the same read
// and write time-outs as the serial port.
class TcpModemPort : public Port {
public:
    TcpModemPort(const std::string& baudRate, const TimeoutRecord& timeouts);
    ~TcpModemPort() override;

    bool isOpen() const override { return true; } // the modem is always there; only calls fail
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* data, std::size_t n) override;
    void setTimeouts(const TimeoutRecord& timeouts) override { timeouts_ = timeouts; }
    TimeoutRecord timeouts() const override { return timeouts_; }
    void purgeReceive() override;

private:
    // Keeps the connection where the modem wants it and moves what is waiting between the two.
    void service();
    // Moves what the host sent into the modem (and the modem's answers to the host).
    void pull();
    void sendToHost();
    // Waits up to `ms` for the connection to have something to do.
    void waitForLine(int ms);

    BuiltInModem modem_;
    std::unique_ptr<QTcpSocket> socket_;
    unsigned dialsStarted_ = 0;
    TimeoutRecord timeouts_;
};

} // namespace tarvu
