// SPDX-License-Identifier: MIT
#include "support/TlsServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tramo::testing {

// Wraps the single reply in a one-element list; because the reply index is clamped to the last
// entry, every connection gets this same reply.
TlsServer::TlsServer(const std::string& certificateFile, const std::string& keyFile,
                     std::string reply, End end)
    : TlsServer(certificateFile, keyFile, std::vector<std::string>{std::move(reply)}, end) {}

TlsServer::TlsServer(const std::string& certificateFile, const std::string& keyFile,
                     std::vector<std::string> replies, End end)
    : LoopbackServer(Kind::kStream), replies_(std::move(replies)), end_(end) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  // If the context, the chain or the key fails, the context is freed and the constructor throws
  // before StartServing, so no connection is ever served with a half-set context.
  if (ctx == nullptr || SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("TLS test server: certificate not usable");
  }
  ctx_ = ctx;
  StartServing();
}

// Serving stops before the context is freed, because ServeOne builds each connection's SSL from
// ctx_.
TlsServer::~TlsServer() {
  StopServing();
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::vector<std::string> TlsServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

int TlsServer::failedHandshakes() {
  std::lock_guard lock(mutex_);
  return failedHandshakes_;
}

void TlsServer::Accepted(int fd) {
  // A client that stalls must not hold the test: every step gives up after 5 s.
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ServeOne(fd);
}

void TlsServer::ServeOne(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the headers; a body after it is not awaited, and an
    // error or a timeout (n <= 0) ends the loop with whatever arrived.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    std::string reply;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      // Picks reply min(count, size) - 1: with 3 replies, request 1 gets reply 0 and request 5
      // gets min(5, 3) - 1 = 2, the last. With no replies, zero bytes are written.
      reply = replies_.empty() ? std::string()
                               : replies_[std::min(requests_.size(), replies_.size()) - 1];
    }
    SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
    if (end_ == End::kCloseNotify) SSL_shutdown(ssl);
  } else {
    std::lock_guard lock(mutex_);
    ++failedHandshakes_;
  }
  // A linger of zero seconds makes the close below send a reset instead of an orderly end.
  if (end_ == End::kReset) {
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  SSL_free(ssl);
  // Clears OpenSSL's per-thread error queue so that errors from a failed handshake are not left
  // behind for the next connection on this thread.
  ERR_clear_error();
  ::close(fd);
}

}  // namespace tramo::testing
