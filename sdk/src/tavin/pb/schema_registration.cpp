/*
 * Checks at run time that the generated protobuf code linked into the program provides the schema
 * files and extensions its peers rely on. Two constant tables hold the expected names, packages,
 * extendees and numbers, and the span functions hand them out. missing_schema_registrations looks
 * each entry up in the generated descriptor pool, and for extensions also parses a tiny hand-built
 * message to prove that binary decoding knows them. check_schema_registration runs that scan under
 * a temporary log filter and turns a non-empty result into one exception. The log handler saved by
 * the filter is shared state, so filters must not overlap.
 */
#include "tavin/pb/schema_registration.h"

#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/message.h>

namespace tavin::pb {

namespace {

namespace gp = google::protobuf;

// Each entry pairs the name under which the file was compiled into the descriptor pool with the
// package it must declare. The package is spelled out because the path does not always give it:
// Events.proto lies in controlmessages/v1 but declares the package ending in v1.events, and
// Discovery.proto likewise ends in v1.discovery. Both strings are compared exactly, so moving a
// schema file or changing its package needs a matching edit here, or the startup check throws.
constexpr Schema_file files[] = {
    {"tavin/pb/controlmessages/v1/Pipeline.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/controlmessages/v1/ControlMessages.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/container/v1/BaseType.proto", "tavin.pb.container.v1"},
    {"tavin/pb/projection/Setup.proto", "tavin.pb.projection"},
    {"tavin/pb/controlmessages/v1/Events.proto", "tavin.pb.controlmessages.v1.events"},
    {"tavin/pb/container/v1/data/Rational.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/container/v1/data/Metadata.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/container/v1/coordinates/Time.proto", "tavin.pb.container.v1.coordinates"},
    {"tavin/pb/projection/image/Plane.proto", "tavin.pb.projection.image"},
    {"tavin/pb/projection/metadata/Camera.proto", "tavin.pb.projection.metadata"},
    {"tavin/pb/projection/spatial/rotation/Euler.proto", "tavin.pb.projection.spatial.rotation"},
    {"tavin/pb/projection/spatial/rotation/Matrix.proto", "tavin.pb.projection.spatial.rotation"},
    {"tavin/pb/projection/spatial/rotation/Quaternion.proto", "tavin.pb.projection.spatial.rotation"},
    {"tavin/pb/projection/spatial/Orientation.proto", "tavin.pb.projection.spatial"},
    {"tavin/pb/projection/spatial/Position.proto", "tavin.pb.projection.spatial"},
    {"tavin/pb/projection/metadata/Extrinsic.proto", "tavin.pb.projection.metadata"},
    {"tavin/pb/projection/imagery/Embedded.proto", "tavin.pb.projection.imagery"},
    {"tavin/pb/projection/imagery/Extern.proto", "tavin.pb.projection.imagery"},
    {"tavin/pb/projection/image/Offset.proto", "tavin.pb.projection.image"},
    {"tavin/pb/projection/image/Shear.proto", "tavin.pb.projection.image"},
    {"tavin/pb/projection/metadata/Intrinsic.proto", "tavin.pb.projection.metadata"},
    {"tavin/pb/projection/optic/distortion/Panotools.proto", "tavin.pb.projection.optic.distortion"},
    {"tavin/pb/projection/optic/Distortion.proto", "tavin.pb.projection.optic"},
    {"tavin/pb/projection/optic/FieldOfView.proto", "tavin.pb.projection.optic"},
    {"tavin/pb/projection/photometric/mask/Constant.proto", "tavin.pb.projection.photometric.mask"},
    {"tavin/pb/projection/photometric/mask/Decay.proto", "tavin.pb.projection.photometric.mask"},
    {"tavin/pb/projection/photometric/mask/Map.proto", "tavin.pb.projection.photometric.mask"},
    {"tavin/pb/projection/photometric/mask/Radial.proto", "tavin.pb.projection.photometric.mask"},
    {"tavin/pb/projection/photometric/Mask.proto", "tavin.pb.projection.photometric"},
    {"tavin/pb/projection/photometric/vignettingcorrection/FlatField.proto", "tavin.pb.projection.photometric.vignettingcorrection"},
    {"tavin/pb/projection/photometric/vignettingcorrection/Radial.proto", "tavin.pb.projection.photometric.vignettingcorrection"},
    {"tavin/pb/projection/photometric/VignettingCorrection.proto", "tavin.pb.projection.photometric"},
    {"tavin/pb/projection/metadata/Scene.proto", "tavin.pb.projection.metadata"},
    {"tavin/pb/projection/metadata/Setup.proto", "tavin.pb.projection.metadata"},
    {"tavin/pb/container/v1/data/CodecProperties.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/container/v1/data/MediaCodecProperties.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/container/v1/data/VideoCodecProperties.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/container/v1/data/Codec.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/controlmessages/v1/OutputCatalog.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/controlmessages/v1/PipelineComponentPlugin.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/container/v1/commands/PTZ.proto", "tavin.pb.container.v1.commands"},
    {"tavin/pb/controlmessages/v1/FileSystem.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/controlmessages/v1/DataContent.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/controlmessages/v1/Service.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/controlmessages/v1/SystemCatalog.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/controlmessages/v1/Discovery.proto", "tavin.pb.controlmessages.v1.discovery"},
    {"tavin/pb/container/v1/coordinates/Coordinate.proto", "tavin.pb.container.v1.coordinates"},
    {"tavin/pb/container/v1/sensors/Sensor.proto", "tavin.pb.container.v1.sensors"},
    {"tavin/pb/container/v1/units/Unit.proto", "tavin.pb.container.v1.units"},
    {"tavin/pb/container/v1/commands/Command.proto", "tavin.pb.container.v1.commands"},
    {"tavin/pb/controlmessages/v1/RPC.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/container/v1/data/Data.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/container/v1/systeminfo/BaseSystemInfo.proto", "tavin.pb.container.v1.systeminfo"},
    {"tavin/pb/container/v1/events/Event.proto", "tavin.pb.container.v1.events"},
    {"tavin/pb/container/v1/gps/Gps.proto", "tavin.pb.container.v1.gps"},
    {"tavin/pb/container/v1/coordinates/Geographic.proto", "tavin.pb.container.v1.coordinates"},
    {"tavin/pb/container/v1/attributes/Attribute.proto", "tavin.pb.container.v1.attributes"},
    {"tavin/pb/container/v1/data/AudioCodecProperties.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/container/v1/encryption/Encryption.proto", "tavin.pb.container.v1.encryption"},
    {"tavin/pb/container/v1/systeminfo/SpaceInfo.proto", "tavin.pb.container.v1.systeminfo"},
    {"tavin/pb/container/v1/systeminfo/CpuInfo.proto", "tavin.pb.container.v1.systeminfo"},
    {"tavin/pb/container/v1/systeminfo/GpuInfo.proto", "tavin.pb.container.v1.systeminfo"},
    {"tavin/pb/container/v1/IndexEntry.proto", "tavin.pb.container.v1"},
    {"tavin/pb/container/v1/data/RozaridCodecProperties.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/controlmessages/v1/GrabberPlugin.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/projection/Extrinsic.proto", "tavin.pb.projection"},
    {"tavin/pb/projection/Intrinsic.proto", "tavin.pb.projection"},
    {"tavin/pb/projection/Photometric.proto", "tavin.pb.projection"},
    {"tavin/pb/projection/Camera.proto", "tavin.pb.projection"},
    {"tavin/pb/projection/View.proto", "tavin.pb.projection"},
    {"tavin/pb/projection/Scene.proto", "tavin.pb.projection"},
    {"tavin/pb/projection/Imagery.proto", "tavin.pb.projection"},
    {"tavin/pb/container/v1/data/ImageArray.proto", "tavin.pb.container.v1.data"},
    {"tavin/pb/controlmessages/v1/Properties.proto", "tavin.pb.controlmessages.v1"},
    {"tavin/pb/projection/optic/Projection.proto", "tavin.pb.projection.optic"},
    {"tavin/pb/projection/image/Size.proto", "tavin.pb.projection.image"},
};

// The request extensions of the control protocol, then its response
// extensions, in the order of declaration; then the data-container
// extensions.
constexpr Schema_extension extensions[] = {
    {"tavin.pb.controlmessages.v1.SetPipelineRequestMessage.SetPipelineRequest", "tavin.pb.controlmessages.v1.RequestBase", 51},
    {"tavin.pb.controlmessages.v1.AutoCalibrateRequestMessage.AutoCalibrateRequest", "tavin.pb.controlmessages.v1.RequestBase", 70},
    {"tavin.pb.controlmessages.v1.StartPipelineRequestMessage.StartPipelineRequest", "tavin.pb.controlmessages.v1.RequestBase", 50},
    {"tavin.pb.controlmessages.v1.StopPipelineRequestMessage.StopPipelineRequest", "tavin.pb.controlmessages.v1.RequestBase", 53},
    {"tavin.pb.controlmessages.v1.ListGrabberPluginsRequestMessage.ListGrabberPluginsRequest", "tavin.pb.controlmessages.v1.RequestBase", 52},
    {"tavin.pb.controlmessages.v1.DiscoverDevicesRequestMessage.DiscoverDevicesRequest", "tavin.pb.controlmessages.v1.RequestBase", 54},
    {"tavin.pb.controlmessages.v1.ListPipelineComponentsRequestMessage.ListPipelineComponentsRequest", "tavin.pb.controlmessages.v1.RequestBase", 55},
    {"tavin.pb.controlmessages.v1.GetOutputCatalogRequestMessage.GetOutputCatalogRequest", "tavin.pb.controlmessages.v1.RequestBase", 56},
    {"tavin.pb.controlmessages.v1.GetRunningStateRequestMessage.GetRunningStateRequest", "tavin.pb.controlmessages.v1.RequestBase", 57},
    {"tavin.pb.controlmessages.v1.PingRequestMessage.PingRequest", "tavin.pb.controlmessages.v1.RequestBase", 58},
    {"tavin.pb.controlmessages.v1.ListComponentInstancesRequestMessage.ListComponentInstancesRequest", "tavin.pb.controlmessages.v1.RequestBase", 59},
    {"tavin.pb.controlmessages.v1.ListGrabberInstancesRequestMessage.ListGrabberInstancesRequest", "tavin.pb.controlmessages.v1.RequestBase", 60},
    {"tavin.pb.controlmessages.v1.GetComponentPropertyValuesRequestMessage.GetComponentPropertyValuesRequest", "tavin.pb.controlmessages.v1.RequestBase", 61},
    {"tavin.pb.controlmessages.v1.SetComponentPropertyValueRequestMessage.SetComponentPropertyValueRequest", "tavin.pb.controlmessages.v1.RequestBase", 62},
    {"tavin.pb.controlmessages.v1.StartRecordingRequestMessage.StartRecordingRequest", "tavin.pb.controlmessages.v1.RequestBase", 63},
    {"tavin.pb.controlmessages.v1.StopRecordingRequestMessage.StopRecordingRequest", "tavin.pb.controlmessages.v1.RequestBase", 64},
    {"tavin.pb.controlmessages.v1.PauseRecordingRequestMessage.PauseRecordingRequest", "tavin.pb.controlmessages.v1.RequestBase", 65},
    {"tavin.pb.controlmessages.v1.ListDirectoryContentsRequestMessage.ListDirectoryContentsRequest", "tavin.pb.controlmessages.v1.RequestBase", 66},
    {"tavin.pb.controlmessages.v1.CreateDirectoryRequestMessage.CreateDirectoryRequest", "tavin.pb.controlmessages.v1.RequestBase", 67},
    {"tavin.pb.controlmessages.v1.SetRecordingNameRequestMessage.SetRecordingNameRequest", "tavin.pb.controlmessages.v1.RequestBase", 68},
    {"tavin.pb.controlmessages.v1.GetRecordingNameRequestMessage.GetRecordingNameRequest", "tavin.pb.controlmessages.v1.RequestBase", 69},
    {"tavin.pb.controlmessages.v1.DeletePathRequestMessage.DeletePathRequest", "tavin.pb.controlmessages.v1.RequestBase", 71},
    {"tavin.pb.controlmessages.v1.RenamePathRequestMessage.RenamePathRequest", "tavin.pb.controlmessages.v1.RequestBase", 72},
    {"tavin.pb.controlmessages.v1.GetGrabberPropertyValuesRequestMessage.GetGrabberPropertyValuesRequest", "tavin.pb.controlmessages.v1.RequestBase", 73},
    {"tavin.pb.controlmessages.v1.SetGrabberPropertyValueRequestMessage.SetGrabberPropertyValueRequest", "tavin.pb.controlmessages.v1.RequestBase", 74},
    {"tavin.pb.controlmessages.v1.GetPropertyValueSuggestionsRequestMessage.GetPropertyValueSuggestionsRequest", "tavin.pb.controlmessages.v1.RequestBase", 75},
    {"tavin.pb.controlmessages.v1.GetPipelineRequestMessage.GetPipelineRequest", "tavin.pb.controlmessages.v1.RequestBase", 76},
    {"tavin.pb.controlmessages.v1.GetConnectionStatisticsRequestMessage.GetConnectionStatisticsRequest", "tavin.pb.controlmessages.v1.RequestBase", 77},
    {"tavin.pb.controlmessages.v1.ToggleDayNightRequestMessage.ToggleDayNightRequest", "tavin.pb.controlmessages.v1.RequestBase", 78},
    {"tavin.pb.controlmessages.v1.DiscoverSystemsRequestMessage.DiscoverSystemRequest", "tavin.pb.controlmessages.v1.RequestBase", 79},
    {"tavin.pb.controlmessages.v1.LoadComponentsRequestMessage.LoadComponentsRequest", "tavin.pb.controlmessages.v1.RequestBase", 81},
    {"tavin.pb.controlmessages.v1.GetDataContentRequestMessage.GetDataContentRequest", "tavin.pb.controlmessages.v1.RequestBase", 83},
    {"tavin.pb.controlmessages.v1.SetDataContentRequestMessage.SetDataContentRequest", "tavin.pb.controlmessages.v1.RequestBase", 84},
    {"tavin.pb.controlmessages.v1.GetSystemCatalogRequestMessage.GetOutputSystemRequest", "tavin.pb.controlmessages.v1.RequestBase", 85},
    {"tavin.pb.controlmessages.v1.GenerateKeypairRequestMessage.GenerateKeypairRequest", "tavin.pb.controlmessages.v1.RequestBase", 86},
    {"tavin.pb.controlmessages.v1.PersistPipelineRequestMessage.PersistPipelineRequest", "tavin.pb.controlmessages.v1.RequestBase", 87},
    {"tavin.pb.controlmessages.v1.RPCRequestMessage.RPCRequest", "tavin.pb.controlmessages.v1.RequestBase", 88},
    {"tavin.pb.controlmessages.v1.GetSystemGuidRequestMessage.GetSystemGuidRequest", "tavin.pb.controlmessages.v1.RequestBase", 89},
    {"tavin.pb.controlmessages.v1.GetServicesRequestMessage.GetServicesRequest", "tavin.pb.controlmessages.v1.RequestBase", 90},
    {"tavin.pb.controlmessages.v1.ListGrabberPluginsResponseMessage.ListGrabberPluginsResponse", "tavin.pb.controlmessages.v1.ResponseBase", 52},
    {"tavin.pb.controlmessages.v1.AutoCalibrateResponseMessage.AutoCalibrateResponse", "tavin.pb.controlmessages.v1.ResponseBase", 70},
    {"tavin.pb.controlmessages.v1.DiscoverDevicesResponseMessage.DiscoverDevicesResponse", "tavin.pb.controlmessages.v1.ResponseBase", 54},
    {"tavin.pb.controlmessages.v1.ListPipelineComponentsResponseMessage.ListPipelineComponentsResponse", "tavin.pb.controlmessages.v1.ResponseBase", 55},
    {"tavin.pb.controlmessages.v1.GetOutputCatalogResponseMessage.GetOutputCatalogResponse", "tavin.pb.controlmessages.v1.ResponseBase", 56},
    {"tavin.pb.controlmessages.v1.GetRunningStateResponseMessage.GetRunningStateResponse", "tavin.pb.controlmessages.v1.ResponseBase", 57},
    {"tavin.pb.controlmessages.v1.PingResponseMessage.PingResponse", "tavin.pb.controlmessages.v1.ResponseBase", 58},
    {"tavin.pb.controlmessages.v1.ListComponentInstancesResponseMessage.ListComponentInstancesResponse", "tavin.pb.controlmessages.v1.ResponseBase", 59},
    {"tavin.pb.controlmessages.v1.ListGrabberInstancesResponseMessage.ListGrabberInstancesResponse", "tavin.pb.controlmessages.v1.ResponseBase", 60},
    {"tavin.pb.controlmessages.v1.GetComponentPropertyValuesResponseMessage.GetComponentPropertyValuesResponse", "tavin.pb.controlmessages.v1.ResponseBase", 61},
    {"tavin.pb.controlmessages.v1.SetComponentPropertyValueResponseMessage.SetComponentPropertyValueResponse", "tavin.pb.controlmessages.v1.ResponseBase", 62},
    {"tavin.pb.controlmessages.v1.StartRecordingResponseMessage.StartRecordingResponse", "tavin.pb.controlmessages.v1.ResponseBase", 63},
    {"tavin.pb.controlmessages.v1.StopRecordingResponseMessage.StopRecordingResponse", "tavin.pb.controlmessages.v1.ResponseBase", 64},
    {"tavin.pb.controlmessages.v1.PauseRecordingResponseMessage.PauseRecordingResponse", "tavin.pb.controlmessages.v1.ResponseBase", 65},
    {"tavin.pb.controlmessages.v1.ListDirectoryContentsResponseMessage.ListDirectoryContentsResponse", "tavin.pb.controlmessages.v1.ResponseBase", 66},
    {"tavin.pb.controlmessages.v1.CreateDirectoryResponseMessage.CreateDirectoryResponse", "tavin.pb.controlmessages.v1.ResponseBase", 67},
    {"tavin.pb.controlmessages.v1.SetRecordingNameResponseMessage.SetRecordingNameResponse", "tavin.pb.controlmessages.v1.ResponseBase", 68},
    {"tavin.pb.controlmessages.v1.GetRecordingNameResponseMessage.GetRecordingNameResponse", "tavin.pb.controlmessages.v1.ResponseBase", 69},
    {"tavin.pb.controlmessages.v1.DeletePathResponseMessage.DeletePathResponse", "tavin.pb.controlmessages.v1.ResponseBase", 71},
    {"tavin.pb.controlmessages.v1.RenamePathResponseMessage.RenamePathResponse", "tavin.pb.controlmessages.v1.ResponseBase", 72},
    {"tavin.pb.controlmessages.v1.GetGrabberPropertyValuesResponseMessage.GetGrabberPropertyValuesResponse", "tavin.pb.controlmessages.v1.ResponseBase", 73},
    {"tavin.pb.controlmessages.v1.SetGrabberPropertyValueResponseMessage.SetGrabberPropertyValueResponse", "tavin.pb.controlmessages.v1.ResponseBase", 74},
    {"tavin.pb.controlmessages.v1.GetPropertyValueSuggestionsResponseMessage.GetPropertyValueSuggestionsResponse", "tavin.pb.controlmessages.v1.ResponseBase", 75},
    {"tavin.pb.controlmessages.v1.GetPipelineResponseMessage.GetPipelineResponse", "tavin.pb.controlmessages.v1.ResponseBase", 76},
    {"tavin.pb.controlmessages.v1.GetConnectionStatisticsResponseMessage.GetConnectionStatisticsResponse", "tavin.pb.controlmessages.v1.ResponseBase", 77},
    {"tavin.pb.controlmessages.v1.ToggleDayNightResponseMessage.ToggleDayNightResponse", "tavin.pb.controlmessages.v1.ResponseBase", 78},
    {"tavin.pb.controlmessages.v1.GetDataContentResponseMessage.GetDataContentResponse", "tavin.pb.controlmessages.v1.ResponseBase", 83},
    {"tavin.pb.controlmessages.v1.GetSystemCatalogResponseMessage.GetSystemCatalogResponse", "tavin.pb.controlmessages.v1.ResponseBase", 85},
    {"tavin.pb.controlmessages.v1.GenerateKeypairResponseMessage.GenerateKeypairResponse", "tavin.pb.controlmessages.v1.ResponseBase", 86},
    {"tavin.pb.controlmessages.v1.RPCResponseMessage.RPCResponse", "tavin.pb.controlmessages.v1.ResponseBase", 88},
    {"tavin.pb.controlmessages.v1.GetSystemGuidResponseMessage.GetSystemGuidResponse", "tavin.pb.controlmessages.v1.ResponseBase", 89},
    {"tavin.pb.controlmessages.v1.GetServicesResponseMessage.GetServicesResponse", "tavin.pb.controlmessages.v1.ResponseBase", 90},
    {"tavin.pb.container.v1.coordinates.Time.coordinate", "tavin.pb.container.v1.coordinates.Coordinate", 101},
    {"tavin.pb.container.v1.coordinates.Geographic.coordinate", "tavin.pb.container.v1.coordinates.Coordinate", 100},
    {"tavin.pb.container.v1.commands.PTZ.ptzCommand", "tavin.pb.container.v1.commands.Command", 100},
    {"tavin.pb.container.v1.events.GenericEventMessage.GenericEvent", "tavin.pb.container.v1.events.Event", 100},
    {"tavin.pb.container.v1.attributes.GenericAttributeMessage.GenericAttribute", "tavin.pb.container.v1.attributes.Attribute", 101},
    {"tavin.pb.container.v1.encryption.EVP_Encryption.encryption", "tavin.pb.container.v1.encryption.Encryption", 100},
    {"tavin.pb.container.v1.data.RozaridCodecProperties.RozaridProperties", "tavin.pb.container.v1.data.CodecProperties", 100},
    {"tavin.pb.container.v1.data.MediaCodecProperties.MediaProperties", "tavin.pb.container.v1.data.CodecProperties", 200},
    {"tavin.pb.container.v1.data.VideoCodecProperties.VideoProperties", "tavin.pb.container.v1.data.MediaCodecProperties", 300},
    {"tavin.pb.container.v1.data.AudioCodecProperties.AudioProperties", "tavin.pb.container.v1.data.MediaCodecProperties", 400},
};

// The wire form of an empty, length-delimited field with this number.
std::string empty_message_field(int number) {
    // The result is a varint tag followed by a zero length. For number 100 the tag is 100 * 8 + 2
    // = 802, which is 0x322. Its low seven bits, 0x22, go out first with the continuation bit as
    // 0xA2, then the remaining 6 as 0x06, then the length, giving the bytes A2 06 00. All numbers
    // in the extension table, 50 to 400, yield a tag of two bytes.
    std::string bytes;
    // The low three bits of a tag hold the wire type, and 2 means length-delimited, the form in
    // which embedded messages travel. The cast comes before the shift so that large field numbers
    // cannot overflow int, and the unsigned type makes the later right shifts bring in zeros, so
    // the loop ends.
    auto tag = (static_cast<std::uint64_t>(number) << 3) | 2u;
    // A varint byte carries seven bits of payload, so anything from 0x80 up needs a further byte.
    // Field 15 gives the tag 122 and skips the loop, while field 16 gives 130 and passes through
    // it once.
    while (tag >= 0x80) {
        // The least significant group is written first, and the set high bit tells the parser that
        // more bytes follow.
        bytes.push_back(static_cast<char>((tag & 0x7f) | 0x80));
        tag >>= 7;
    }
    // The value is now below 0x80, so its high bit is clear, which marks the end of the tag.
    bytes.push_back(static_cast<char>(tag));
    // The length is zero and no payload follows. The byte counts as content, so the result must be
    // passed on as a std::string with its size; treated as a C string it would end before this
    // byte and the parser would see a truncated field.
    bytes.push_back('\0');
    return bytes;
}

// Binary parsing decodes an extension only through the library's extension
// registry, which the descriptor pool knows nothing of: parse an empty
// payload into a fresh extendee and see whether it lands as the extension.
bool decoded_by_parsing(const google::protobuf::FieldDescriptor& extension) {
    // The generated factory creates the compiled message classes, whose parsers use the extension
    // registry under test. A dynamic message built from the descriptor alone would not exercise
    // that path. The extension's containing type is the message it extends, not the message in
    // whose scope it is declared.
    auto prototype =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(extension.containing_type());
    // No compiled class for the extendee means nothing can be decoded into it, so the caller
    // reports the extension as absent from the registry.
    if (!prototype) return false;
    // The prototype stays owned by the factory and must not be modified or deleted; New returns a
    // separate empty instance that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<google::protobuf::Message> message(prototype->New());
    // The partial form is needed because the payload sets nothing but the extension: required
    // fields of the extendee or of the extension's own message would be unset, and the normal
    // parse would fail on them although the registry is in order.
    if (!message->ParsePartialFromString(empty_message_field(extension.number()))) return false;
    // A successful parse proves nothing alone, since an unregistered number is kept as an unknown
    // field without an error. Only presence under the extension's descriptor shows that the
    // registry recognised it. HasField accepts singular fields only, so a repeated extension added
    // to the table would need a different test here.
    return message->GetReflection()->HasField(*message, &extension);
}

// The units name both "g" (standard gravity) and "G" (gauss); the library
// warns about names that differ only in case when it builds that file. The
// names are part of the components' vocabulary, so the warning is expected
// and dropped; every other library message goes on to the previous handler.
gp::LogHandler* previous_log_handler = nullptr;

// Installed by Log_filter as the library's log handler. A message is dropped only when both its
// level and the quoted text match, so the same text at another level, or another name clash at
// warning level, is still forwarded. The text is searched for as a substring, which tolerates
// whatever the library puts before or after it.
void drop_expected_unit_name_warning(gp::LogLevel level, const char* file, int line, const std::string& message) {
    if (level == gp::LOGLEVEL_WARNING &&
        message.find("tavin.pb.container.v1.units.Unit.G: Enum name G has the same name as g") != std::string::npos)
        return;
    // SetLogHandler reports a null predecessor when logging had been switched off. Calling it
    // would crash, and staying silent keeps that earlier setting.
    if (previous_log_handler) previous_log_handler(level, file, line, message);
}

// Scope guard that swaps the library's process-wide log handler and puts the former one back on
// leaving the scope. Only one may exist at a time: the predecessor is kept in a single variable,
// so a nested filter would record drop_expected_unit_name_warning as its own predecessor, and the
// handler would then call itself without end for each forwarded message.
class Log_filter {
public:
    // SetLogHandler returns the handler it replaces, so installing and saving take one call. The
    // saved value serves both for forwarding and for the restore in the destructor.
    Log_filter() { previous_log_handler = gp::SetLogHandler(&drop_expected_unit_name_warning); }
    // Runs on exceptions as well, so a failing scan cannot leave the filter installed. A saved
    // null is passed back unchanged and switches logging off again.
    ~Log_filter() { gp::SetLogHandler(previous_log_handler); }
    // A copy would run the restore a second time, possibly after some other code had installed its
    // own handler, and would overwrite that one.
    Log_filter(const Log_filter&) = delete;
    Log_filter& operator=(const Log_filter&) = delete;
};

} // namespace

// The span refers to the constant table in static storage, so it stays valid for the life of the
// program and callers need not copy the entries.
std::span<const Schema_file> schema_files() noexcept { return files; }

// Field numbers are unique only within one extendee: 52 stands both for a RequestBase and for a
// ResponseBase extension, and 100 is used with several container types. Code that searches this
// table by number must therefore compare the extendee too. Not every request has a response entry
// either; 50, 51 and 53, for instance, occur only for RequestBase.
std::span<const Schema_extension> schema_extensions() noexcept { return extensions; }

// Returns one line of text for each entry that fails, files first and then extensions, both in
// table order; an empty vector means that everything was found as expected. The scan never stops
// at the first failure, so one run shows the full extent of the gap. Looking entries up has a side
// effect: the pool builds descriptors on demand, and library warnings about the schemas appear at
// that moment.
std::vector<std::string> missing_schema_registrations() {
    // This pool is owned by the library and holds the schemas compiled into the program. Generated
    // code adds itself during static initialisation, so the scan belongs after that phase, and a
    // generated object file that the linker left out shows up here as missing.
    auto pool = google::protobuf::DescriptorPool::generated_pool();
    std::vector<std::string> missing;
    // An entry gives at most one line: the package can be compared only when a descriptor was
    // found. For a wrong package the line names the expected one, not the one found.
    for (const auto& file : files) {
        // The name must equal the path given to the protobuf compiler, directories included; a
        // file compiled relative to another root is not found even if its content is the same.
        auto descriptor = pool->FindFileByName(file.name);
        if (!descriptor)
            missing.push_back(std::string("schema file ") + file.name);
        else if (descriptor->package() != file.package)
            missing.push_back(std::string("schema file ") + file.name + " in package " + file.package);
    }
    // The three tests build on one another, so their order matters: the descriptor must exist
    // before its extendee and number can be read, and decoding is tried only once both are right.
    // Just the first failure of an entry is reported. Should an extension expected as RequestBase
    // number 51 be found with number 52, the line ends in "numbered 51", the expected value.
    for (const auto& extension : extensions) {
        // The lookup needs the full name with the declaring scope. The PTZ command extends Command
        // but is declared inside PTZ, so it is found as commands.PTZ.ptzCommand and not under
        // Command.
        auto descriptor = pool->FindExtensionByName(extension.full_name);
        if (!descriptor)
            missing.push_back(std::string("extension ") + extension.full_name);
        else if (descriptor->containing_type()->full_name() != extension.extendee ||
                 descriptor->number() != extension.number)
            missing.push_back(std::string("extension ") + extension.full_name + " of " + extension.extendee +
                              " numbered " + std::to_string(extension.number));
        else if (!decoded_by_parsing(*descriptor))
            missing.push_back(std::string("extension ") + extension.full_name + " in the extension registry");
    }
    return missing;
}

// Returns silently when the tables match the linked schemas and otherwise throws a
// Schema_registration_exception that lists every gap. It should run before other code touches the
// units schema: the library warns while building a file's descriptors, so a build that happened
// earlier would already have printed the warning outside the filter.
void check_schema_registration() {
    // Declared outside the inner block so that the result outlives the filter. The previous log
    // handler is thus back in place before the message is put together and thrown.
    std::vector<std::string> missing;
    {
        // Looking every file up builds all descriptors now, once, so the
        // expected warning is dropped here and never printed later.
        Log_filter filter;
        // The scan has to stay inside this block, as its first loop is what triggers the building
        // of the descriptors.
        missing = missing_schema_registrations();
    }
    if (missing.empty()) return;
    std::string list;
    // The separator goes in front of an entry, and list is empty only before the first one, so no
    // comma leads or trails. Two entries A and B become "A, B".
    for (const auto& line : missing) list += (list.empty() ? "" : ", ") + line;
    // The count is converted to text because the pattern takes it through %s. With a single absent
    // file the message reads "Schema registration is incomplete (1 missing): schema file" followed
    // by its name.
    throw Schema_registration_exception(
        format(Text::format("Schema registration is incomplete (%s missing): %s"), std::to_string(missing.size()),
               list));
}

} // namespace tavin::pb
