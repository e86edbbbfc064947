# Generates C++ from every .proto file below a root with protoc.
#
# tavin_generate_protos(<out_sources_var> <proto_root> <output_dir>)
# The import root is <proto_root>, so files import each other as
# "tavin/pb/...". One translation unit per schema file keeps the slow
# generated code compiling in parallel and rebuilding alone.
function(tavin_generate_protos out_var proto_root out_dir)
  file(GLOB_RECURSE protos CONFIGURE_DEPENDS RELATIVE ${proto_root} ${proto_root}/*.proto)
  list(SORT protos)
  set(sources)
  foreach(rel IN LISTS protos)
    string(REGEX REPLACE "\\.proto$" "" stem ${rel})
    set(cc ${out_dir}/${stem}.pb.cc)
    set(h ${out_dir}/${stem}.pb.h)
    add_custom_command(
      OUTPUT ${cc} ${h}
      COMMAND protobuf::protoc --cpp_out=${out_dir} -I ${proto_root} ${proto_root}/${rel}
      DEPENDS ${proto_root}/${rel} protobuf::protoc
      COMMENT "protoc ${rel}"
      VERBATIM)
    list(APPEND sources ${cc})
  endforeach()
  set(${out_var} ${sources} PARENT_SCOPE)
  set(TAVIN_PROTO_FILES ${protos} PARENT_SCOPE)
endfunction()

# Generates Python modules from every .proto file below a root with protoc,
# for tests that check the wire form against Python's protobuf module.
#
# tavin_generate_python_protos(<target> <proto_root> <output_dir>)
# Makes the target (built by default) that writes "<stem>_pb2.py" files
# below <output_dir>, importable as "tavin.pb....".
function(tavin_generate_python_protos target proto_root out_dir)
  file(GLOB_RECURSE protos CONFIGURE_DEPENDS RELATIVE ${proto_root} ${proto_root}/*.proto)
  list(SORT protos)
  set(outputs)
  set(inputs)
  foreach(rel IN LISTS protos)
    string(REGEX REPLACE "\\.proto$" "_pb2.py" py ${rel})
    list(APPEND outputs ${out_dir}/${py})
    list(APPEND inputs ${proto_root}/${rel})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND protobuf::protoc --python_out=${out_dir} -I ${proto_root} ${inputs}
    DEPENDS ${inputs} protobuf::protoc
    COMMENT "protoc --python_out"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
