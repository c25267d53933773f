// SPDX-License-Identifier: MIT
#include "support/TestCertificates.h"

#include <stdexcept>

#include "support/ExternalServer.h"

namespace tramo::testing {

namespace {
// Runs one openssl command and turns a nonzero exit into an exception carrying openssl's error
// output, so a failed step stops construction instead of leaving half-made files.
void Run(const std::vector<std::string>& step) {
  const ProgramResult r = RunProgram(step);
  if (r.exitCode != 0) throw std::runtime_error("openssl failed: " + r.err);
}
}  // namespace

TestCertificates::TestCertificates() : openssl_(FindProgram("openssl")) {
  if (openssl_.empty()) throw std::runtime_error("openssl is not installed");
  const std::string d = dir_.path();
  dir_.Write("server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  Run({openssl_, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", d + "/ca.key", "-out", d + "/ca.crt", "-days", "2", "-subj",
       "/CN=Tramo Test CA"});
  // The default server certificate goes through Issue like any other, which is what makes
  // certificateFile and keyFile point at server.crt and server.key.
  Issue("server", 2);
}

std::string TestCertificates::Issue(const std::string& name, int days) {
  const std::string d = dir_.path();
  const std::string path = d + "/" + name;
  Run({openssl_, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", path + ".key", "-out", path + ".csr", "-subj", "/CN=127.0.0.1"});
  // Signs the new request with the authority's key; `days` goes to -days unchanged.
  Run({openssl_, "x509", "-req", "-in", path + ".csr", "-CA", d + "/ca.crt", "-CAkey",
       d + "/ca.key", "-CAcreateserial", "-out", path + ".crt", "-days", std::to_string(days),
       "-extfile", d + "/server.ext"});
  return path;
}

}  // namespace tramo::testing
