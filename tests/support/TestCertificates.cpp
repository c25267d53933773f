// SPDX-License-Identifier: MIT
#include "support/TestCertificates.h"

#include <stdexcept>

#include "support/ExternalServer.h"

namespace tramo::testing {

TestCertificates::TestCertificates(int serverDays) {
  const std::string openssl = FindProgram("openssl");
  if (openssl.empty()) throw std::runtime_error("openssl is not installed");
  const std::string d = dir_.path();
  dir_.Write("server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  const std::vector<std::vector<std::string>> steps = {
      {openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", d + "/ca.key", "-out", d + "/ca.crt", "-days", "2", "-subj",
       "/CN=Tramo Test CA"},
      {openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", d + "/server.key", "-out", d + "/server.csr", "-subj", "/CN=127.0.0.1"},
      {openssl, "x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.crt", "-CAkey",
       d + "/ca.key", "-CAcreateserial", "-out", d + "/server.crt", "-days",
       std::to_string(serverDays), "-extfile", d + "/server.ext"},
  };
  for (const auto& step : steps) {
    const ProgramResult r = RunProgram(step);
    if (r.exitCode != 0) throw std::runtime_error("openssl failed: " + r.err);
  }
}

}  // namespace tramo::testing
