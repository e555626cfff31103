#pragma once
// Attribute type codes: the byte a stored attribute or variable definition
// keeps for the kind of value it holds. The numbers are the on-disk values
// and never change; every layer names them through this enum instead of
// writing the numbers. Widths and the value each gives to queries are in
// docs/OBJECT_MODEL.md and engine/schema_attr.h.

namespace zlt {

enum AttrType : int {
  kAttrInt16 = 1,         // signed 16-bit integer
  kAttrByte = 2,          // unsigned byte
  kAttrUInt16 = 3,        // unsigned 16-bit integer
  kAttrInt32 = 4,         // signed 32-bit integer
  kAttrBoolean = 5,       // one byte, non-zero = true
  kAttrDouble = 7,        // double
  kAttrLongText = 8,      // OID of a d_String element
  kAttrString = 9,        // OID of a d_String member
  kAttrChar = 10,         // one character, 0 = none
  kAttrShortString = 11,  // inline: length byte + characters, enciphered
  kAttrDateText = 12,     // inline: length byte + 10 characters
  kAttrTextArray = 13,    // OID of a d_SMemo read as its lines
  kAttrArray = 14,        // OID of a d_Array
  kAttrChStr = 15,        // OID of a d_ChStr member
  kAttrDate = 16,         // OID of a d_Date member
  kAttrMemo = 17,         // OID of a d_SMemo read as one text
  kAttrRef = 18,          // reference (OID)
  kAttrList = 19,         // OID of a d_List member
  kAttrStruct = 20,       // OID of an embedded structure object
  kAttrInverseRef = 21,   // reference that can be a relationship's inverse
  kAttrOldDouble = 22,    // stored by old files; reads as kAttrDouble
  kAttrOldByte = 23,      // stored by old files; reads as kAttrByte
  kAttrFloat = 24,        // single-precision float
  kAttrDateTime = 25,     // TDateTime (double)
  kAttrAMemo = 26,        // OID of a d_AMemo member
  kAttrStructRef = 27,    // reference to a structure object
  kAttrUInt32 = 28,       // unsigned 32-bit integer
  kAttrExpression = 29,   // OID of a stored expression
  kAttrInt64 = 33,        // signed 64-bit integer
};

// A stored kAttrOldDouble reads as kAttrDouble and kAttrOldByte as kAttrByte.
constexpr int NormalizeTypeCode(int code) {
  return code == kAttrOldDouble ? kAttrDouble : code == kAttrOldByte ? kAttrByte : code;
}

// Codes whose value is the OID of another application object: the plain
// and inverse references and the structure reference (not lists, which
// hold a d_List, nor embedded structures).
constexpr bool IsRefCode(int code) {
  return code == kAttrRef || code == kAttrInverseRef || code == kAttrStructRef;
}

}  // namespace zlt
