// SPDX-License-Identifier: MIT
#pragma once

// TLS (1.2 or newer) over one connected socket of the socket component, on
// OpenSSL, driven by the component's own poll loop: no step blocks; each
// says whether it needs the socket readable or writable. The certificate is
// checked against the system's trust store (or a given authority file) and
// the host name or address; sessions are kept per host, so that a
// connection per request resumes instead of repeating a full handshake.
//
// One connection is used by one thread at a time; the shared context and
// the session store are guarded inside.

#include <sys/types.h>

#include <memory>
#include <string>

#include "http/SockErrors.h"

struct ssl_st;

namespace tramo::http {

struct TlsSettings {
  bool verify = true;  // false: any certificate is accepted
  std::string caFile;  // empty: the system's trust store
};

// Whether a CA file can serve, looked at once before a crawl so that a
// wrong name is one message rather than a refusal per page.
struct CaFileCheck {
  enum class Kind { kOk, kUnreadable, kNoCertificate };
  Kind kind = Kind::kOk;
  std::string reason;  // English, naming the file: "cannot read CA file X: ..."
  std::string detail;  // for kUnreadable, the system's words (strerror)
};
CaFileCheck CheckCaFile(const std::string& path);

class TlsConnection {
 public:
  // kSocketError: the socket failed under TLS (SocketErrno says how).
  enum class Want { kNothing, kRead, kWrite, kClosed, kError, kSocketError };

  // REQUIRES: `fd` is a connected, non-blocking socket.
  TlsConnection(int fd, const std::string& host, int port, const TlsSettings& settings);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  Want Handshake();
  // Reads (or, with `peek`, looks at) up to `n` bytes; `got` is what came.
  Want Read(char* buffer, size_t n, size_t& got, bool peek);
  Want Write(const char* buffer, size_t n, size_t& put);
  // Decrypted bytes waiting, which poll() cannot see.
  bool Pending() const;
  // The handshake resumed a session kept from an earlier connection.
  bool Resumed() const;
  // What went wrong, in plain words.
  const std::string& ErrorText() const { return error_; }
  // Its kind: which way a certificate was refused, else kOther.
  Failure ErrorKind() const { return errorKind_; }
  // The errno of the last kSocketError.
  int SocketErrno() const { return socketErrno_; }
  // Says goodbye without waiting for the answer.
  void Close();

 private:
  Want Result(int ret);
  // What a failed read or write means.
  Want AfterTransfer(int ret);

  ssl_st* ssl_ = nullptr;
  std::unique_ptr<std::string>
      host_;  // the session store's key (server and checking), read by OpenSSL's callback
  std::string error_;
  Failure errorKind_ = Failure::kOther;
  int socketErrno_ = 0;
  bool failed_ = false;  // a fatal error happened: OpenSSL forbids SSL_shutdown after one
};

}  // namespace tramo::http
