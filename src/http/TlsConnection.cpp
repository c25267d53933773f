// SPDX-License-Identifier: MIT
#include "http/TlsConnection.h"

#include "platform/FileRead.h"

#include <arpa/inet.h>
#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <deque>
#include <map>
#include <mutex>

namespace tramo::http {

namespace {

// The socket under TLS, reached with send(MSG_NOSIGNAL): writing to a peer
// that has gone is an error to report, never a signal that ends the program.
struct SocketBio {
  int fd;
  bool eof = false;  // the peer closed: OpenSSL asks, to tell a close from a failure
};

int BioWrite(BIO* bio, const char* data, size_t n, size_t* written) {
  auto* socket = static_cast<SocketBio*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  *written = 0;
  const ssize_t sent = ::send(socket->fd, data, n, MSG_NOSIGNAL);
  if (sent >= 0) {
    *written = static_cast<size_t>(sent);
    return 1;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_write(bio);
  return 0;
}

int BioRead(BIO* bio, char* data, size_t n, size_t* read) {
  auto* socket = static_cast<SocketBio*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  *read = 0;
  const ssize_t got = ::recv(socket->fd, data, n, 0);
  if (got > 0) {
    *read = static_cast<size_t>(got);
    return 1;
  }
  if (got == 0) {
    socket->eof = true;
  } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    BIO_set_retry_read(bio);
  }
  return 0;
}

long BioCtrl(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return static_cast<SocketBio*>(BIO_get_data(bio))->eof ? 1 : 0;
    default:
      return 0;
  }
}

int BioDestroy(BIO* bio) {
  delete static_cast<SocketBio*>(BIO_get_data(bio));
  BIO_set_data(bio, nullptr);
  return 1;
}

BIO_METHOD* NewSocketBioMethod() {
  BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tramo socket");
  if (method == nullptr) return nullptr;
  BIO_meth_set_write_ex(method, BioWrite);
  BIO_meth_set_read_ex(method, BioRead);
  BIO_meth_set_ctrl(method, BioCtrl);
  BIO_meth_set_destroy(method, BioDestroy);
  return method;
}

// The contexts, the kept sessions and the socket method live as long as the
// program, and are freed at its end before the library's own clean-up.
struct Store {
  ~Store() {
    for (auto& [key, ctx] : contexts) SSL_CTX_free(ctx);
    for (auto& [key, session] : sessions) SSL_SESSION_free(session);
    BIO_meth_free(socketMethod);
  }
  BIO_METHOD* socketMethod = NewSocketBioMethod();
  std::mutex mutex;
  std::map<std::pair<bool, std::string>, SSL_CTX*> contexts;  // guarded by mutex
  std::map<std::string, SSL_SESSION*> sessions;               // guarded by mutex
  std::deque<std::string> sessionOrder;  // keys of `sessions`, oldest first; guarded by mutex
};

// A crawl can meet any number of servers: only the sessions of the most
// recent ones are kept.
constexpr size_t kMaxKeptSessions = 1024;

Store& TheStore() {
  // The library is set up first, so that its exit handler runs after ours.
  static const bool ready = OPENSSL_init_ssl(0, nullptr) == 1;
  (void)ready;
  static Store store;
  return store;
}

// A new session from a server (after the handshake in TLS 1.3): kept for its host.
int KeepSession(SSL* ssl, SSL_SESSION* session) {
  const auto* host = static_cast<const std::string*>(SSL_get_app_data(ssl));
  if (host == nullptr) return 0;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  auto [at, added] = store.sessions.try_emplace(*host, session);
  if (!added) {
    SSL_SESSION_free(at->second);
    at->second = session;
    return 1;  // the session is ours now
  }
  store.sessionOrder.push_back(*host);
  if (store.sessionOrder.size() > kMaxKeptSessions) {
    const auto oldest = store.sessions.find(store.sessionOrder.front());
    SSL_SESSION_free(oldest->second);
    store.sessions.erase(oldest);
    store.sessionOrder.pop_front();
  }
  return 1;
}

SSL_CTX* ContextFor(const TlsSettings& settings, std::string& error) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  const auto key = std::make_pair(settings.verify, settings.caFile);
  if (auto found = store.contexts.find(key); found != store.contexts.end()) return found->second;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) {
    error = "TLS could not be set up";
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // An HTTP/1.0 body ends when the server closes, and many servers close
  // without saying goodbye first: that is the end of the body, not an error.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(ctx, KeepSession);
  if (settings.verify) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    const bool loaded = settings.caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                                : SSL_CTX_load_verify_locations(
                                                      ctx, settings.caFile.c_str(), nullptr) == 1;
    if (!loaded) {
      SSL_CTX_free(ctx);
      error = "Certificate authorities could not be read";
      return nullptr;
    }
  } else {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  }
  store.contexts[key] = ctx;
  return ctx;
}

}  // namespace

TlsConnection::TlsConnection(int fd, const std::string& host, int port, const TlsSettings& settings)
    // A session is kept for one server and one way of checking it: one made
    // without checking must never stand in for a checked one.
    : host_(std::make_unique<std::string>(host + ":" + std::to_string(port) +
                                          (settings.verify ? "|v|" : "|n|") + settings.caFile)) {
  SSL_CTX* ctx = ContextFor(settings, error_);
  if (ctx == nullptr) {
    errorKind_ = Failure::kCertificateUntrusted;  // no authority could be read
    return;
  }
  ssl_ = SSL_new(ctx);
  BIO* bio = TheStore().socketMethod != nullptr ? BIO_new(TheStore().socketMethod) : nullptr;
  if (ssl_ == nullptr || bio == nullptr) {
    BIO_free(bio);
    error_ = "TLS could not be set up";
    return;
  }
  BIO_set_data(bio, new SocketBio{fd});
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl_, bio, bio);  // the connection owns it now
  SSL_set_app_data(ssl_, host_.get());
  in_addr address{};
  bool named = false;
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
    // An address is checked against the certificate's addresses; no SNI for it.
    named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1;
  } else {
    named = host.find('\0') == std::string::npos &&
            SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 &&
            SSL_set1_host(ssl_, host.c_str()) == 1;
  }
  if (!named) {
    // A name OpenSSL cannot take (too long for SNI, say) must fail the
    // connection: going on would drop the check of the certificate's name.
    SSL_free(ssl_);
    ssl_ = nullptr;
    ERR_clear_error();
    error_ = "TLS could not be set up";
    return;
  }
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  if (auto found = store.sessions.find(*host_); found != store.sessions.end())
    SSL_set_session(ssl_, found->second);
}

TlsConnection::~TlsConnection() {
  if (ssl_ != nullptr) SSL_free(ssl_);
}

TlsConnection::Want TlsConnection::Result(int ret) {
  switch (SSL_get_error(ssl_, ret)) {
    case SSL_ERROR_NONE:
      return Want::kNothing;
    case SSL_ERROR_WANT_READ:
      return Want::kRead;
    case SSL_ERROR_WANT_WRITE:
      return Want::kWrite;
    case SSL_ERROR_ZERO_RETURN:
      return Want::kClosed;
    default:
      break;
  }
  failed_ = true;  // a fatal error: no goodbye may follow it
  const long verify = SSL_get_verify_result(ssl_);
  if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    error_ = "Certificate host name mismatch";
    errorKind_ = Failure::kCertificateHostMismatch;
  } else if (verify == X509_V_ERR_CERT_HAS_EXPIRED) {
    error_ = "Certificate expired";
    errorKind_ = Failure::kCertificateExpired;
  } else if (verify != X509_V_OK && verify != X509_V_ERR_UNSPECIFIED) {
    // (That code: no certificate was looked at; the handshake itself failed.)
    error_ = "Certificate not trusted";
    errorKind_ = Failure::kCertificateUntrusted;
  } else {
    error_ = "TLS handshake failed";
    errorKind_ = Failure::kOther;
  }
  ERR_clear_error();
  return Want::kError;
}

TlsConnection::Want TlsConnection::Handshake() {
  if (ssl_ == nullptr) return Want::kError;
  ERR_clear_error();
  return Result(SSL_connect(ssl_));
}

TlsConnection::Want TlsConnection::Read(char* buffer, size_t n, size_t& got, bool peek) {
  got = 0;
  if (ssl_ == nullptr) return Want::kError;
  ERR_clear_error();
  errno = 0;
  const int ret = peek ? SSL_peek_ex(ssl_, buffer, n, &got) : SSL_read_ex(ssl_, buffer, n, &got);
  if (ret == 1) return Want::kNothing;
  return AfterTransfer(ret);
}

TlsConnection::Want TlsConnection::Write(const char* buffer, size_t n, size_t& put) {
  put = 0;
  if (ssl_ == nullptr) return Want::kError;
  ERR_clear_error();
  errno = 0;
  const int ret = SSL_write_ex(ssl_, buffer, n, &put);
  if (ret == 1) return Want::kNothing;
  return AfterTransfer(ret);
}

TlsConnection::Want TlsConnection::AfterTransfer(int ret) {
  const int error = errno;
  if (SSL_get_error(ssl_, ret) == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
    // The socket itself failed (a reset, say): reported as the socket
    // reports it. Without an errno, the peer just closed.
    if (error == 0) return Want::kClosed;
    failed_ = true;
    socketErrno_ = error;
    ERR_clear_error();
    return Want::kSocketError;
  }
  const Want want = Result(ret);
  if (want == Want::kError && error_ == "TLS handshake failed") error_ = "TLS connection failed";
  return want;
}

bool TlsConnection::Resumed() const { return ssl_ != nullptr && SSL_session_reused(ssl_) == 1; }

bool TlsConnection::Pending() const { return ssl_ != nullptr && SSL_pending(ssl_) > 0; }

void TlsConnection::Close() {
  if (ssl_ != nullptr && !failed_ && SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
  ERR_clear_error();
}

CaFileCheck CheckCaFile(const std::string& path) {
  static constexpr size_t kMaxCaFileBytes = 16u << 20;
  std::string pem;
  CaFileCheck check;
  if (std::string error = platform::ReadFileBytes(path, kMaxCaFileBytes, pem); !error.empty()) {
    check.kind = CaFileCheck::Kind::kUnreadable;
    check.reason = "cannot read CA file " + path + ": " + error;
    check.detail = std::move(error);
  } else if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    check.kind = CaFileCheck::Kind::kNoCertificate;
    check.reason = "the CA file " + path + " holds no PEM certificate";
  }
  return check;
}

}  // namespace tramo::http
