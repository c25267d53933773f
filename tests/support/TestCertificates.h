// SPDX-License-Identifier: MIT
#pragma once

// A certificate authority and a server certificate for 127.0.0.1 (and no
// other name), made with the openssl command in a folder of their own, for
// TLS tests on loopback. The authority is valid for two days from now, the
// server certificate for `serverDays` (negative: it has already expired).

#include <string>

#include "support/TempDir.h"

namespace tramo::testing {

class TestCertificates {
 public:
  explicit TestCertificates(int serverDays = 2);
  std::string caFile() const { return dir_.path() + "/ca.crt"; }
  std::string certificateFile() const { return dir_.path() + "/server.crt"; }
  std::string keyFile() const { return dir_.path() + "/server.key"; }

 private:
  TempDir dir_;
};

}  // namespace tramo::testing
