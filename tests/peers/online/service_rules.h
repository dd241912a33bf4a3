#pragma once

// What the online service does with the state formats the client sends: a batch entry of typed
// operations applied to an account's sections, and an update program run on a cloud object's data
// and meta; and the envelope every call answers in. Written from the formats alone; it shares
// nothing with the client.
//
// The service takes a batch whole or not at all, and an operation it refuses leaves the sections as
// they were.

#include <json/json.h>

#include <cstdint>
#include <string>

namespace Peers
{

// The change of one operation entry ({"type", "obj", "op", "value", ...}). False when the service
// refuses it; the sections are then untouched. Entries that are not operations (not an object, no
// "type", a type the service does not know) change nothing and are not refused.
bool ApplyOperationEntry(Json::Value& sections, const Json::Value& entry, uint32_t now);

// Every operation of a batch entry ({"transactionals": [...], "clock": n}) in order, or none of them.
bool ApplyBatchEntry(Json::Value& sections, const Json::Value& batch, uint32_t now);

// Runs the program on data and meta. False at the first instruction that cannot run; what the
// instructions before it changed stays.
bool RunUpdateProgram(const Json::Value& program, Json::Value& data, Json::Value& meta, uint32_t now);

// The hash the programs compare values by.
uint32_t HashValue(const Json::Value& value);

// A call's answer: {"result": result, "error": null}.
Json::Value Result(const Json::Value& result);

// A call's refusal: {"result": result, "error": [code, word]}; the result is null but for the few
// refusals that carry one.
Json::Value ErrorReply(int code, const std::string& word, const Json::Value& result = Json::Value());

} // namespace Peers
