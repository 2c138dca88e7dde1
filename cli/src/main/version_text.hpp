#pragma once

namespace quorvane {

// "0.9.114 (1a2b3c4d)": the version and, when the program was built from a
// git checkout, the commit it was configured at; the version alone otherwise.
const char* version_text();

}  // namespace quorvane
