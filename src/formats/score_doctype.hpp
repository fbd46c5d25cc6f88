#pragma once
// The identifiers of the score format's document types, written into the
// DOCTYPE of every score document that either deliverable makes. Header
// only: the plug-in and the MuseData converter both include it without
// linking each other. The system identifiers are web addresses and are never
// fetched; a document being imported has its DOCTYPE pointed at the local
// definitions instead.
#include <string_view>

namespace quavrel {

inline constexpr std::string_view kPartwisePublicId = "-//Velorin//DTD Quavrel 1.0 Partwise//EN";
inline constexpr std::string_view kPartwiseLocation = "http://www.velorin.example/dtds/partwise.dtd";
inline constexpr std::string_view kTimewisePublicId = "-//Velorin//DTD Quavrel 1.0 Timewise//EN";
inline constexpr std::string_view kTimewiseLocation = "http://www.velorin.example/dtds/timewise.dtd";

}  // namespace quavrel
