// SPDX-License-Identifier: MIT
#pragma once

// The errors of the socket layer: the two exception classes with their
// fixed English texts, and the WinSock error table that turns an errno
// into texts such as "10061:Connection refused". Any thread.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tramo::http {

// What kind of failure ended a request, beside its English text: callers
// switch on the kind, never on the words.
enum class Failure {
  kOther,                    // any other failure (reset, too many redirections, ...)
  kTimeOut,                  // a phase ran out of time
  kCancelled,                // Stop, Close or Ctrl-C
  kHostNotFound,             // the name did not resolve
  kRefused,                  // the connection was refused or failed
  kTooLarge,                 // the body passed the 64 MiB cap
  kBodyCutShort,             // the body ended before its announced Content-Length
  kMalformedBody,            // a chunked body that breaks the coding's rules
  kCertificateUntrusted,     // no authority vouches for the server's certificate
  kCertificateExpired,       // the certificate is out of date
  kCertificateHostMismatch,  // the certificate names another server
};

class ESockError : public std::runtime_error {
 public:
  explicit ESockError(const std::string& text, Failure kind = Failure::kOther)
      : std::runtime_error(text), kind_(kind) {}
  Failure kind() const { return kind_; }

 private:
  Failure kind_;
};

class EAbortError : public ESockError {
 public:
  using ESockError::ESockError;
};

// The kind of a failure raised as `error`: its own for the socket errors,
// kOther for anything else.
Failure FailureOf(const std::exception& error);
bool IsCertificateFailure(Failure kind);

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
