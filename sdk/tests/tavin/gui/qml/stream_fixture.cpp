// The media player's test streams (GStreamer payloads wrapped by Python's
// protobuf) serve the video item's tests too.
#include "../media/stream_fixture.cpp"
