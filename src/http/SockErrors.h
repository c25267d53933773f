// SPDX-License-Identifier: MIT
#pragma once

// The errors of the socket layer: the two exception classes with their
// fixed English texts, and the WinSock error table that turns an errno
// into texts such as "10061:Connection refused". Any thread.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tramo::http {

class ESockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EAbortError : public ESockError {
 public:
  using ESockError::ESockError;
};

// Texts of the lookup errors that Connect passes on rather than swallowing.
inline constexpr const char* kHostLookupTimedOut = "Host Lookup Timed Out";
inline constexpr const char* kHostLookupCanceled = "Host Lookup Canceled";
// A body that ended before the Content-Length its header announced.
inline constexpr const char* kBodyCutShort = "Body cut short";

// The WinSock code for an errno value (10035 for EAGAIN, 10061 for ECONNREFUSED...).
uint16_t WinsockCode(int error);
// "" for 0, "10061:Connection refused" for a code of the table, else
// "Unknown Error No. " and the code.
std::string SocketErrorText(uint16_t code);

}  // namespace tramo::http
