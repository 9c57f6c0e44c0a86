// The version of the build, the same for every program of the project: `git describe` of the
// sources at build time ("0.1-12-g1e843ed"), or the project version for a build without git.
#pragma once

namespace vantrix {

const char* programVersion();

}  // namespace vantrix
