#pragma once
// Generic access to the attributes of application records through the
// schema description (engine/schema.h), the class layout table compaction
// works from, and the copy of a schema description into another database.
//
// An attribute lives in a record at `offset` (counted from 1, so offset 1 is
// record[0]) and is AttributeWidth(code, length) bytes wide, little-endian:
//
//   code  bytes                               value read
//   1     int16                               integer
//   2     byte                                integer
//   3     uint16                              integer
//   4     int32                               integer
//   28    uint32                              integer
//   33    int64                               integer
//   5     byte, non-zero = true               boolean
//   7     double                              number
//   24    float                               number
//   25    double (TDateTime)                  date-time
//   10    one character (0 = none)            text
//   11    length byte n, then `length` bytes  text of min(n, length) characters,
//         enciphered with the printable cipher keyed with the access word
//         (whatever the header's cipher flag says)
//   12    length byte n, then 10 bytes        text of min(n, 10) characters
//   8, 9  OID of a d_String                   its text
//   15    OID of a d_ChStr                    its text
//   16    OID of a d_Date                     its text
//   17    OID of a d_SMemo                    its lines joined with CR LF
//   13    OID of a d_SMemo                    its lines (text array)
//   26    OID of a d_AMemo                    its bytes as text when its kind
//                                             byte is 0, else unassigned
//   18, 19, 20, 21, 27  OID                   the OID as an integer
//   14, 29                                    unassigned
//
// A null OID reads as an empty text (an empty array for code 13). Bytes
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
// numbers go into float codes (24 rounds to single precision; a value
// beyond its range is refused); 25 takes a date-time or a number; 12 and 16
// take a text or a date-time (as "dd.mm.yyyy"). Texts are cut to fit: 10 to
// one character, 11 to the attribute's length (at most 255), 12 to 10.
// Object-coded texts (8, 9, 13, 15, 16, 17, 26) are written into the
// element whose OID is in the record; with a null OID a new element is
// created and its OID put into the record (except for an empty memo, code
// 13 or 17, which leaves the OID null). A d_AMemo of a kind other than 0
// is refused. References (18, 21, 27) take an integer OID; no inverse
// relationship is maintained here. A value the attribute cannot hold, or a
// code that cannot be written (14, 19, 20, 29), raises std::invalid_argument;
// the bounds check is that of ReadAttribute.
void WriteAttribute(d_Database& db, const TqdbAttr& attr, uint8_t* record, size_t record_size,
                    const Variant& value);

// The object an object-coded attribute refers to, given the OID from the
// record and loaded, or a new empty transient one when the OID is null:
// 8, 9 d_String; 15 d_ChStr; 16 d_Date; 13, 17 d_SMemo; 26 d_AMemo; 19 a
// d_List. The list is typed in memory (its stored header is left alone)
// when the schema allows exactly one class with its descendants (element
// type 9 and that class) or one element type; otherwise it keeps the typing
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
