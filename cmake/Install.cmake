# What `cmake --install` puts beside the programs (each directory installs its own programs), and
# the Debian package of the whole installation.

# Documentation: the README, the recording format, the processing rules, the error vocabulary,
# the example dialog, and the licence of the uPlot build inside vantrix-report and vantrix-compare.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs PATTERN man EXCLUDE)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES third_party/uplot/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME uPlot-LICENSE)

# Bash completion: one file serves every program; bash-completion loads it by the command's name.
foreach(program vantrix vantrix-synth vantrix-report vantrix-compare vantrix-job vantrix-campaign
        vantrix-campaign-index)
  install(FILES tools/bash-completion/vantrix DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME ${program})
endforeach()

# cpack -G DEB: vantrix_VERSION_ARCH.deb. The version is the build's (read when cpack runs, by
# <build>/PackageVersion.cmake); the libraries the programs need come from dpkg-shlibdeps, the rest
# is what the scripts start.
set(CPACK_PACKAGE_NAME vantrix)
set(CPACK_PACKAGE_VENDOR "VANTRIX")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flight-test data reduction of EGI bus recordings")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "VANTRIX walks a recording of the data-bus traffic of an embedded GPS/INS navigation unit,
decodes its time-mark and navigation messages and writes fixed-column navigation time series.
Companion programs write quick-look reports (offline HTML, KML, GPX, CSV, JSON), compare runs
with archived results, run campaigns of many recordings (GNU parallel, ssh, Snakemake) and
write synthetic recordings.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VANTRIX developers <vantrix@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, parallel")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openssh-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "snakemake, bash-completion")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/PackageVersion.cmake)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/PackageVersion.cmake
  "# Written by cmake/Install.cmake; read by cpack.\n"
  "file(READ \"${VANTRIX_VERSION_DIR}/VERSION\" version)\n"
  "string(STRIP \"\${version}\" version)\n"
  "# A Debian upstream version takes no '-' without a revision: 0.1-12-gabc1234 becomes 0.1+12+gabc1234.\n"
  "string(REPLACE \"-\" \"+\" version \"\${version}\")\n"
  "set(CPACK_PACKAGE_VERSION \"\${version}\")\n"
  "set(CPACK_DEBIAN_PACKAGE_VERSION \"\${version}\")\n"
  "execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)\n"
  "set(CPACK_DEBIAN_FILE_NAME \"vantrix_\${version}_\${arch}.deb\")\n")
include(CPack)
