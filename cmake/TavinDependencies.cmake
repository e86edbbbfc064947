# Third-party packages, all from Debian 12 (tools/packages.txt).

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(Protobuf REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS log log_setup thread filesystem program_options system date_time)
find_package(fmt REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(cppzmq REQUIRED)
# E-mail: SMTP and MIME through libcurl.
find_package(CURL REQUIRED)
# Qt Network lists the machine's interfaces for the system catalogue; the
# user interface is Qt Quick.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2 Network PrintSupport)
find_package(PkgConfig REQUIRED)
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
# Video display: GStreamer pipelines and FFmpeg decoding.
pkg_check_modules(GST REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-base-1.0 gstreamer-video-1.0 gstreamer-app-1.0
  gstreamer-gl-1.0 gstreamer-gl-x11-1.0 gstreamer-gl-egl-1.0)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavcodec libavformat libavutil libswscale)
# What the user interface, video and projection folders of the SDK link
# (sdk/CMakeLists.txt, tavin_sdk_gui).
set(TAVIN_GUI_LIBRARIES
  Qt5::Core Qt5::Gui Qt5::Qml Qt5::Quick Qt5::QuickControls2
  PkgConfig::GST PkgConfig::FFMPEG)
if(TAVIN_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Test QuickTest)
endif()
if(TAVIN_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
