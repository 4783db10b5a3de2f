// The JSON form of every record the DAT library decodes, as `quillfen show` prints it and
// other tools read it: each field under its record definition's name, nested records as
// objects, lists as arrays, keyed collections as objects keyed by the decimal key,
// optional fields null when absent, ids of files as "0x%08X" strings and floats by the
// audit's number rule (float_format.hpp).
//
// Bulk data - pixel bytes, vertex arrays, polygon lists and BSP trees - is summarised as
// {"count": n, "bytes": b} (entries or nodes, and the bytes they take in the file) unless
// the options ask for it whole, with byte data as base64.
#pragma once

#include <cstdint>
#include <string>

#include "quillfen/audit/json_writer.hpp"
#include "quillfen/dat/any_record.hpp"

namespace quillfen::audit {

struct RecordJsonOptions {
  bool full = false;  // bulk data whole instead of summarised
};

// The record's own fields, in their stored order, into the object that `json` has open.
void write_record_members(JsonWriter& json, const dat::AnyRecord& record, const RecordJsonOptions& options);

// "file_id" (the id the record was read under), "type" (its type name), then its fields.
void write_record_document_members(JsonWriter& json, std::uint32_t file_id, const dat::AnyRecord& record,
                                   const RecordJsonOptions& options);

// The document of one record: an object of those members, two spaces of indentation per
// level, ending with a newline.
std::string serialize_record_doc(std::uint32_t file_id, const dat::AnyRecord& record,
                                 const RecordJsonOptions& options);

}  // namespace quillfen::audit
