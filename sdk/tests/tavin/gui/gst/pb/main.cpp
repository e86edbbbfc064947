/*
 * Initialises GStreamer, then GoogleMock, and runs the linked tests.
 */
#include <gmock/gmock.h>
#include <gst/gst.h>

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
