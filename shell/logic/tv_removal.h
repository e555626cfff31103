#pragma once
// Deleting channels, group entries and groups from the TV data together
// with everything that hangs on them, and the questions asked first. The
// channel panel and the channel manager both delete through here.
//
//   entry    the reminders set through it; the entry, off its group's
//            lUserChanel.
//   channel  every entry of it in every group (each list walked from its
//            end), the reminders through the channel or those entries, its
//            programmes, then the channel, off lChanel.
//   group    the reminders through its entries, its entries (from the
//            last), then the group, off lGroup.
//
// A programme left without a reminder loses its `alarm` flag
// (DeleteRemindersThrough). Each deletion is one transaction level, aborted
// on an error (the database is then as before) and the error passed on.
// Nothing is written to disk here.
//
// Texts are Windows-1251; the channel question's line break is "\n".

#include <string>

#include "engine/oid.h"
#include "tvdata/tv_base.h"

namespace zlt {

// "Вы действительно хотите удалить канал NAME?" + "\n" +
// "ВНИМАНИЕ: Канал будет удален из всех групп." (NAME: the channel's `name`).
std::string DeleteChannelQuestionText(const std::string& channel_name);
// "Вы действительно хотите удалить канал NAME из группы \"GROUP\"?"
std::string DeleteEntryQuestionText(const std::string& entry_name, const std::string& group_name);
// "Вы действительно хотите удалить группу каналов \"GROUP\"?"
std::string DeleteGroupQuestionText(const std::string& group_name);

// `channel`: a tChanel of lChanel.
void DeleteChannelEverywhere(TTVBase& db, Oid channel);
// `entry`: an element of the lUserChanel of `group` (std::logic_error when
// it is not).
void DeleteGroupEntry(TTVBase& db, Oid group, Oid entry);
// `group`: a tGroup of lGroup.
void DeleteGroupWithEntries(TTVBase& db, Oid group);

}  // namespace zlt
