#pragma once
// Generic access to the attributes of application records through the
// schema description (engine/schema.h), the class layout table compaction
// works from, and the copy of a schema description into another database.
//
// An attribute lives in a record at `offset` (counted from 1, so offset 1 is
// record[0]) and is AttributeWidth(code, length) bytes wide, little-endian:
//
//   code (AttrType)     bytes                               value read
//   kAttrInt16          int16                               integer
//   kAttrByte           byte                                integer
//   kAttrUInt16         uint16                              integer
//   kAttrInt32          int32                               integer
//   kAttrUInt32         uint32                              integer
//   kAttrInt64          int64                               integer
//   kAttrBoolean        byte, non-zero = true               boolean
//   kAttrDouble         double                              number
//   kAttrFloat          float                               number
//   kAttrDateTime       double (TDateTime)                  date-time
//   kAttrChar           one character (0 = none)            text
//   kAttrShortString    length byte n, then `length` bytes  text of min(n, length) characters,
//                       enciphered with the printable cipher keyed with the access word
//                       (whatever the header's cipher flag says)
//   kAttrDateText       length byte n, then 10 bytes        text of min(n, 10) characters
//   kAttrLongText, kAttrString:
//                       OID of a d_String                   its text
//   kAttrChStr          OID of a d_ChStr                    its text
//   kAttrDate           OID of a d_Date                     its text
//   kAttrMemo           OID of a d_SMemo                    its lines joined with CR LF
//   kAttrTextArray      OID of a d_SMemo                    its lines (text array)
//   kAttrAMemo          OID of a d_AMemo                    its bytes as text when its kind
//                                                           byte is 0, else unassigned
//   kAttrRef, kAttrInverseRef, kAttrStructRef, kAttrList, kAttrStruct:
//                       OID                                 the OID as an integer
//   kAttrArray, kAttrExpression:                            unassigned
//
// A null OID reads as an empty text (an empty array for kAttrTextArray). Bytes
// after the characters of an inline string are zero when written here.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/d_object.h"
#include "engine/schema.h"
#include "engine/variant.h"

namespace zlt {

class d_Database;

// The value of `attr` in `record`. An attribute reaching beyond
// `record_size`, or of a code without width, raises TqdbException; element
// faults of object-coded attributes come from the element reads.
Variant ReadAttribute(d_Database& db, const TqdbAttr& attr, const uint8_t* record, size_t record_size);

// Writes `value` into `record` as `attr` holds it (the table above, the
// other way). Unassigned writes zero, an empty text or a null reference.
// Numbers go into integer codes only when whole and in range; integers and
// numbers go into float codes (kAttrFloat rounds to single precision; a
// value beyond its range is refused); kAttrDateTime takes a date-time or a
// number; kAttrDateText and kAttrDate take a text or a date-time (as
// "dd.mm.yyyy"). Texts are cut to fit: kAttrChar to one character,
// kAttrShortString to the attribute's length (at most 255), kAttrDateText
// to 10. Object-coded texts (kAttrLongText, kAttrString, kAttrTextArray,
// kAttrChStr, kAttrDate, kAttrMemo, kAttrAMemo) are written into the
// element whose OID is in the record; with a null OID a new element is
// created and its OID put into the record (except for an empty memo,
// kAttrTextArray or kAttrMemo, which leaves the OID null). A d_AMemo of a
// kind other than 0 is refused. References (IsRefCode) take an integer OID;
// no inverse relationship is maintained here. A value the attribute cannot
// hold, or a code that cannot be written (kAttrArray, kAttrList,
// kAttrStruct, kAttrExpression), raises std::invalid_argument; the bounds
// check is that of ReadAttribute.
void WriteAttribute(d_Database& db, const TqdbAttr& attr, uint8_t* record, size_t record_size,
                    const Variant& value);

// The object an object-coded attribute refers to, given the OID from the
// record and loaded, or a new empty transient one when the OID is null:
// kAttrLongText, kAttrString a d_String; kAttrChStr a d_ChStr; kAttrDate a
// d_Date; kAttrTextArray, kAttrMemo a d_SMemo; kAttrAMemo a d_AMemo;
// kAttrList a d_List. The list is typed in memory (its stored header is left
// alone) when the schema allows exactly one class with its descendants
// (kTypeObject and that class) or one element type; otherwise it keeps the typing
// of its stored header. Other codes give nullptr.
std::unique_ptr<d_Object> MakeMemberObject(d_Database& db, const TqdbAttr& attr, const uint8_t* record,
                                           size_t record_size);

// One class of the schema as compaction needs it. Names are cut to 32
// characters; `structure` is class kind 34; `super` is the superclass number
// (0 = none); `code` is normalized (NormalizeTypeCode); `length` is the
// inline string length or array element kind; `target_text` is the name of
// the relationship's target class (cut likewise), empty when none.
struct ClassLayout {
  std::string name;
  bool structure = false;
  int super = 0;
  struct Field {
    std::string name;
    int offset = 0;
    int code = 0;
    int length = 0;
    std::bitset<256> allowed;
    int allowed_type = 0;
    std::string target_text;
  };
  std::vector<Field> fields;
};

// One entry per class, in class-number order (entry i is class i + 1).
std::vector<ClassLayout> ClassLayoutTable(const TqdbProject& project);

// Copies the schema description of `source` into `target`: new records for
// the project, every class with its attributes, variables and constants,
// new d_ChStr elements for every name and text, new lists (of new d_ChStr)
// for the allowed-target name lists; the class list keeps its order, so
// class numbers stay the same. Superclass, structure-class and relationship
// OIDs are rewritten to the new records. The header of `target` names the
// new project only once everything is written; its class-relation sets are
// rebuilt and its cached description dropped. A source without project
// description, or with a record of the wrong type or size, a reference to a
// definition outside its lists or more than 255 classes, raises
// TqdbException.
void CopyProject(d_Database& source, d_Database& target);

}  // namespace zlt
