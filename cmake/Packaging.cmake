# CPack: `cpack -G DEB` in a build folder makes vornel_<version>_<arch>.deb from the install rules.
#
# The FFmpeg and SDL libraries are opened with dlopen at run time, so dpkg-shlibdeps cannot see them: they
# are listed by hand. The libraries the executables link (Qt, the C++ runtime) come from dpkg-shlibdeps.

set(CPACK_PACKAGE_NAME "vornel")
set(CPACK_PACKAGE_VENDOR "Vornel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Batch converter for video and audio files (Chinese interface)")
set(CPACK_PACKAGE_DESCRIPTION
    "Vornel converts video and audio files in batches for phones, players, TVs, consoles and the web: \
288 presets in 28 categories, six tunable parameters, up to 19 conversions at once, a preview player \
and snapshots. The interface is in Chinese; vornel-cli offers the same core to scripts.")
set(CPACK_PACKAGE_CONTACT "Vornel developers <vornel@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libavcodec-extra59 stands in for libavcodec59 (it provides and replaces it) and carries the AMR encoders.
set(VORNEL_DEB_RUNTIME_DEPENDS
    "libavcodec-extra59"
    "libavformat59"
    "libavfilter8"
    "libavutil57"
    "libswscale6"
    "libswresample4"
    "libavdevice59"
    "libsdl2-2.0-0"
    "libqt6widgets6"
    "libqt6gui6"
    "libqt6svg6"
    "libqt6dbus6"
    "qt6-qpa-plugins"
    "qt6-translations-l10n")
list(JOIN VORNEL_DEB_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The Chinese captions need a CJK font; xdg-open shows the output folder and the help page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils")

include(CPack)
