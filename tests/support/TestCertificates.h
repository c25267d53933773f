// SPDX-License-Identifier: MIT
#pragma once

// A certificate authority and a server certificate for 127.0.0.1 (and no
// other name), made with the openssl command in a folder of their own, for
// TLS tests on loopback. Both are valid for two days from now; Issue makes
// more server certificates from the same authority.

#include <string>

#include "support/TempDir.h"

namespace tramo::testing {

class TestCertificates {
 public:
  TestCertificates();
  // A certificate for 127.0.0.1 from this authority, valid for `days`
  // (negative: already expired): files `name`.crt and `name`.key, whose
  // common path without the ending is returned.
  std::string Issue(const std::string& name, int days);
  std::string caFile() const { return dir_.path() + "/ca.crt"; }
  std::string certificateFile() const { return dir_.path() + "/server.crt"; }
  std::string keyFile() const { return dir_.path() + "/server.key"; }

 private:
  TempDir dir_;
  std::string openssl_;
};

}  // namespace tramo::testing
