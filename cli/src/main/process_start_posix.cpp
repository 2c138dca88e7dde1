#include <cstdlib>

#include "main/process_start.hpp"

namespace quorvane {

ProgramArguments start_process(int argc, char* argv[]) {
  // libcurl links GnuTLS for its RTMP support, and GnuTLS initialises itself
  // (loading PKCS#11 modules) the moment libcurl is loaded: about 0.7 MB of
  // resident memory for a library this program never calls, since it speaks
  // only HTTP(S), through libcurl's OpenSSL backend. GnuTLS's documented
  // switch skips that; it is set here, before any thread starts, and a value
  // the user set is kept.
  ::setenv("GNUTLS_NO_IMPLICIT_INIT", "1", 0);
  return ProgramArguments(std::vector<std::string>(argv, argv + argc));
}

}  // namespace quorvane
