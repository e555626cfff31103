/*
 * Keeps every built-in text of the guide in one constexpr table of rows, each holding an id, a
 * section and a UTF-8 text, and answers lookups by id and by section. Two compile-time checks
 * require each row's id to equal its index and each section's rows to sit together. Because of
 * that, SectionOf and BuiltInText index straight into arrays, and each section's ids form one
 * contiguous range. A single Tables object is built lazily the first time Get() runs. It stores
 * each text and section label after passing it through Utf8ToCp1251, and it records where each
 * section's run of rows starts. SectionName, SectionOf and the two order functions read only
 * constexpr data. SectionDisplayName, SectionTexts and BuiltInText go through Get(), and the
 * references and spans they return point into that one static object.
 */
#include "appearance/language_keys.h"

#include <vector>

#include "base/cp1251.h"

namespace zlt::lang {
namespace {

// One row of the table. Lookups use the row's position, not its id field, which is why
// TableInOrder must prove that the two agree.
struct Entry {
  // Must equal this row's index in kEntries; TableInOrder enforces this at compile time.
  TextId id;
  // Must be no lower than the previous row's section, so that each section's rows form one
  // unbroken run.
  Section section;
  // Tables converts this once. Two rows may carry identical text, as Setup does with "Логин:" for
  // kSetupLogin and kSetupProxyLogin, giving two ids whose BuiltInText strings compare equal.
  const char* utf8;  // the built-in text
};

// The table. Keys with a quotation mark carry it escaped; the texts that
// name the service's site name it "Zeltravia VURE" (not its address, which
// is a build setting), so the keys do not change from build to build.
constexpr Entry kEntries[] = {
    // [Constants]
    {kConstDateFormat, Section::kConstants, "dd.mm.yyyy"},
    {kConstShortDateFormat, Section::kConstants, "dd.mm"},
    {kConstOnMonday, Section::kConstants, "понедельник"},
    {kConstOnTuesday, Section::kConstants, "вторник"},
    {kConstOnWednesday, Section::kConstants, "среду"},
    {kConstOnThursday, Section::kConstants, "четверг"},
    {kConstOnFriday, Section::kConstants, "пятницу"},
    {kConstOnSaturday, Section::kConstants, "субботу"},
    {kConstOnSunday, Section::kConstants, "воскресенье"},
    {kConstWholeWeekHint, Section::kConstants, "всю неделю с %s по %s"},
    {kConstShowGuideFor, Section::kConstants, "Показать программу передач на"},
    {kConstMon, Section::kConstants, "ПН"},
    {kConstTue, Section::kConstants, "ВТ"},
    {kConstWed, Section::kConstants, "СР"},
    {kConstThu, Section::kConstants, "ЧТ"},
    {kConstFri, Section::kConstants, "ПТ"},
    {kConstSat, Section::kConstants, "СБ"},
    {kConstSun, Section::kConstants, "ВС"},
    {kConstWholeWeek, Section::kConstants, "ВСЯ НЕДЕЛЯ"},
    {kConstTabWeek, Section::kConstants, "НЕДЕЛЯ"},
    {kConstTabNow, Section::kConstants, "СЕЙЧАС"},
    {kConstTabSearch, Section::kConstants, "ПОИСК"},
    {kConstAllChannels, Section::kConstants, "Все каналы"},
    {kConstAllGroupChannelsEntry, Section::kConstants, "<Все каналы группы>"},
    {kConstAllGroupChannels, Section::kConstants, "Все каналы группы"},
    {kConstNothingChosen, Section::kConstants, "<Ничего не выбрано>"},
    {kConstNoData, Section::kConstants, "НЕТ ДАННЫХ ДЛЯ ОТОБРАЖЕНИЯ"},
    {kConstNothingNow, Section::kConstants, "CЕЙЧАС НИЧЕГО НЕ ИДЕТ"},
    {kConstNothingFound, Section::kConstants, "ПО ДАННОМУ ЗАПРОСУ НИЧЕГО НЕ НАЙДЕНО"},
    {kConstDeleteGroupQuestion, Section::kConstants, "Вы действительно хотите удалить группу каналов \"%s\"?"},
    {kConstDatabaseNotFound, Section::kConstants, "ВНИМАНИЕ: база данных c телепередачами не найдена по указанному пути. Укажите новый путь к базе или создайте новую."},
    {kConstDatabaseUnusable, Section::kConstants, "ВНИМАНИЕ: база данных c телепередачами повреждена или уже используется другим приложением. Укажите новый путь к базе или создайте новую."},
    {kConstNoDatabase, Section::kConstants, "Не найдена база с телепрограммой."},
    {kConstClosing, Section::kConstants, "Zeltravia VURE завершает свою работу."},
    {kConstCannotWrite, Section::kConstants, "ВНИМАНИЕ: невозможно записывать изменения на диск."},
    {kConstCancelUpdateQuestion, Section::kConstants, "Вы действительно хотите отменить обновление передач?"},
    {kConstDeleteChannelQuestion, Section::kConstants, "Вы действительно хотите удалить канал %s?"},
    {kConstDeleteChannelWarning, Section::kConstants, "ВНИМАНИЕ: Канал будет удален из всех групп."},
    {kConstDeleteFromGroupQuestion, Section::kConstants, "Вы действительно хотите удалить канал %s из группы \"%s\"?"},
    {kConstYes, Section::kConstants, "Да"},
    {kConstNo, Section::kConstants, "Нет"},
    {kConstCompacted, Section::kConstants, "Сжатие успешно завершено"},
    {kConstPrinterMessage1, Section::kConstants, "Я не могу распечатать программу, т.к. выбран принтер"},
    {kConstPrinterMessage2, Section::kConstants, "который не выводит результат непосредственно на бумагу."},
    {kConstConnectFailed, Section::kConstants, "Не удалось установить соединение с сайтом. Проверьте свои настройки интернета или повторите попытку позже."},
    {kConstBadAnswer, Section::kConstants, "Сервер вернул неправильную информацию."},
    {kConstFormatChanged, Section::kConstants, "Изменился формат данных для обновления телепрограммы. Скачайте новую версию Zeltravia VURE c оффициального сайта программы."},
    {kConstDownloadFailed, Section::kConstants, "Не удалось скачать телепрограмму с сайта. Проверьте свои настройки интернета или повторите попытку позже."},
    {kConstDownloadError, Section::kConstants, "Ошибка при скачивании данных."},
    {kConstConnecting, Section::kConstants, "Установка соединения с сайтом Zeltravia VURE..."},
    {kConstDownloading, Section::kConstants, "Скачивание телепрограмммы с сайта Zeltravia VURE..."},
    {kConstAlarmOff, Section::kConstants, "Снять оповещение"},
    {kConstAlarmOn, Section::kConstants, "Установить оповещение"},
    {kConstFavouriteOff, Section::kConstants, "Убрать из \"любимых\""},
    {kConstFavouriteOn, Section::kConstants, "Добавить в \"любимые\""},
    {kConstCreateFailed, Section::kConstants, "Не удалось создать базу с телепередачами по указанному пути."},
    {kConstBadUpdateFile, Section::kConstants, "Неверный формат данных в выбранном файле с телепрограммой."},
    {kConstBadLogin, Section::kConstants, "Неправильно указаны логин и пароль. Введите правильный логин и пароль и повторите попытку."},
    {kConstBadDataOrLogin, Section::kConstants, "Ошибка в данных с телепрограммой или неправильно указаны логин и пароль."},
    {kConstTurnPages, Section::kConstants, "Переложите листы с напечатанной первой стороной из выходного лотка принтера во входной и нажмите \"ОК\" для продолжения печати."},
    {kConstFetchFavouritesQuestion, Section::kConstants, "Вы действительно хотите получить список своих \"любимых\" передач с сайта. Внимание: вы должны быть подключены к интернету."},

    // [About]
    {kAboutCaption, Section::kAbout, "О программе..."},
    {kAboutVersion, Section::kAbout, "Версия"},
    {kAboutDevelopment, Section::kAbout, "Разработка"},
    {kAboutProgramme, Section::kAbout, "Телепрограмма"},
    {kAboutSupport, Section::kAbout, "Служба поддержки"},
    {kAboutSite, Section::kAbout, "Сайт программы"},
    {kAboutThanks, Section::kAbout, "Благодарности:"},
    {kAboutLegalProgram, Section::kAbout, "Программа распространяется «как есть», без каких-либо гарантий; вы используете её на свой страх и риск."},
    {kAboutLegalSchedule, Section::kAbout, "Телепрограмма предоставляется только для личного некоммерческого использования; права на неё принадлежат её составителям."},
    {kAboutMailDeveloper, Section::kAbout, "Написать письмо автору программы"},
    {kAboutMailProgramme, Section::kAbout, "Написать письмо составителю телепрограмм"},
    {kAboutMailSupport, Section::kAbout, "Написать письмо в службу поддержки"},
    {kAboutVisitSite, Section::kAbout, "Посетить сайт программы"},
    {kAboutThanksLibraries, Section::kAbout, "Библиотеки, на которых построена программа:"},
    {kAboutThanksQt, Section::kAbout, "Qt — окна, графика и сеть"},
    {kAboutThanksSodium, Section::kAbout, "libsodium — криптография"},
    {kAboutThanksCurl, Section::kAbout, "libcurl — передача данных по сети"},
    {kAboutThanksZlib, Section::kAbout, "zlib — сжатие данных"},
    {kAboutThanksExpat, Section::kAbout, "expat — разбор XML"},
    {kAboutThanksGoogleTest, Section::kAbout, "GoogleTest — проверка программы"},
    {kAboutThanksSample, Section::kAbout, "Пример телепрограммы:"},
    {kAboutThanksTeam, Section::kAbout, "команда Zeltravia VURE"},
    {kAboutThanksUsers, Section::kAbout, "Пользователям:"},
    {kAboutThanksEveryone, Section::kAbout, "всем, кто присылал замечания и пожелания"},

    // [Main]
    {kMainTime, Section::kMain, "Время:"},
    {kMainToday, Section::kMain, "Сегодня:"},
    {kMainWeek, Section::kMain, "неделя"},
    {kMainChannelList, Section::kMain, "список каналов"},
    {kMainProgramme, Section::kMain, "Передача"},
    {kMainSearch, Section::kMain, "Искать"},
    {kMainSearchHint, Section::kMain, "Начать поиск передач"},
    {kMainShowReminders, Section::kMain, "Показать все установленные оповещения"},
    {kMainShowFavourites, Section::kMain, "Показать все \"любимые\" передачи"},
    {kMainProgrammes, Section::kMain, "ПЕРЕДАЧИ"},
    {kMainDecrease, Section::kMain, "Уменьшить на 1"},
    {kMainIncrease, Section::kMain, "Увеличить на 1"},
    {kMainTypeNews, Section::kMain, "Новости"},
    {kMainTypeFilms, Section::kMain, "Художественные фильмы"},
    {kMainTypeSerials, Section::kMain, "Сериалы"},
    {kMainTypeCartoons, Section::kMain, "Мультфильмы"},
    {kMainTypeSport, Section::kMain, "Спорт"},
    {kMainTypeTalkShow, Section::kMain, "Ток-шоу"},
    {kMainTypeInvestigations, Section::kMain, "Телевизионные расследования"},
    {kMainTypeScience, Section::kMain, "Научно-популярные передачи"},
    {kMainTypeMusic, Section::kMain, "Музыка"},
    {kMainTypeGames, Section::kMain, "Игровые передачи"},
    {kMainTypeHumour, Section::kMain, "Юмор"},
    {kMainTypeChildren, Section::kMain, "Детские передачи"},
    {kMainTypeNature, Section::kMain, "Природа и животный мир"},
    {kMainTypeCulture, Section::kMain, "Культурная жизнь"},
    {kMainTypeOther, Section::kMain, "Другие"},
    {kMainTypeFavourites, Section::kMain, "Любимые передачи"},
    {kMainCheckAllTypes, Section::kMain, "Пометить все типы передач"},
    {kMainUncheckAllTypes, Section::kMain, "Снять все типы передач"},
    {kMainMenuGuide, Section::kMain, "ТВ программа"},
    {kMainUpdate, Section::kMain, "Обновление телепрограммы"},
    {kMainAccount, Section::kMain, "Личный кабинет"},
    {kMainNews, Section::kMain, "Новости программы"},
    {kMainPrintGuide, Section::kMain, "Распечатать телепрограмму"},
    {kMainMinimizeToTray, Section::kMain, "Свернуть в системный трей"},
    {kMainExit, Section::kMain, "Выход"},
    {kMainMenuHelp, Section::kMain, "Помощь"},
    {kMainTips, Section::kMain, "Совет дня"},
    {kMainHelp, Section::kMain, "Справка"},
    {kMainSite, Section::kMain, "Сайт программы"},
    {kMainSupport, Section::kMain, "Служба поддержки"},
    {kMainAbout, Section::kMain, "О программе..."},
    {kMainMenuPages, Section::kMain, "Закладки"},
    {kMainPageWeek, Section::kMain, "ТВ программа на неделю"},
    {kMainPageNow, Section::kMain, "Идущие сейчас передачи"},
    {kMainPageSearch, Section::kMain, "Поиск передач"},
    {kMainMenuSettings, Section::kMain, "Настройки"},
    {kMainSettings, Section::kMain, "Основные настройки программы"},
    {kMainManager, Section::kMain, "Менеджер каналов"},
    {kMainDeleteOld, Section::kMain, "Удалить \"старую\" программу передач"},
    {kMainMenuView, Section::kMain, "Вид"},
    {kMainShowEndTime, Section::kMain, "Показывать время конца передачи"},
    {kMainShowType, Section::kMain, "Показывать тип передачи"},
    {kMainStripes, Section::kMain, "Разделительные полосы"},
    {kMainShowPast, Section::kMain, "Показывать прошедшие передачи"},
    {kMainOneLine, Section::kMain, "Передачи в одну строку"},
    {kMainShowPictures, Section::kMain, "Отображать картинки"},
    {kMainSortChannels, Section::kMain, "Сортировать каналы"},
    {kMainSortByStart, Section::kMain, "по времени начала передачи"},
    {kMainSortByGroup, Section::kMain, "по каналам в группе"},
    {kMainChannelPanel, Section::kMain, "Панель каналов"},
    {kMainPanelLeft, Section::kMain, "Слева"},
    {kMainPanelRight, Section::kMain, "Справа"},
    {kMainPrint, Section::kMain, "Распечатать"},
    {kMainChannelInfo, Section::kMain, "Информация о канале"},
    {kMainDeleteChannel, Section::kMain, "Удалить канал"},
    {kMainGroupUp, Section::kMain, "Переместить группу выше"},
    {kMainGroupDown, Section::kMain, "Переместить группу ниже"},
    {kMainDeleteGroup, Section::kMain, "Удалить группу"},
    {kMainMenuPlugins, Section::kMain, "Плагины"},
    {kMainPluginPanel, Section::kMain, "Панель плагинов"},

    // [Setup]
    {kSetupCaption, Section::kSetup, "Zeltravia VURE - Настройки программы"},
    {kSetupHelp, Section::kSetup, "Справка"},
    {kSetupHelpHint, Section::kSetup, "Открыть справочную информацию по настройкам программы"},
    {kSetupOk, Section::kSetup, "Ok"},
    {kSetupCancel, Section::kSetup, "Отмена"},
    {kSetupPageAlarm, Section::kSetup, "Автооповещение"},
    {kSetupPageFavourites, Section::kSetup, "Любимые передачи"},
    {kSetupPageMain, Section::kSetup, "Основные"},
    {kSetupPageUpdate, Section::kSetup, "Обновление"},
    {kSetupLanguage, Section::kSetup, "Язык:"},
    {kSetupSkin, Section::kSetup, "Шкурка:"},
    {kSetupStartMinimized, Section::kSetup, "Запускаться свернутым в системный трей"},
    {kSetupAutorun, Section::kSetup, "Загружаться при запуске Windows"},
    {kSetupCloseToTray, Section::kSetup, "Сворачиваться в трей при закрытии программы"},
    {kSetupMagnet, Section::kSetup, "\"Липкие окошки\""},
    {kSetupDayStart, Section::kSetup, "Новый день начинается в"},
    {kSetupHours, Section::kSetup, "ч."},
    {kSetupListFont, Section::kSetup, "Шрифт списка телепередач"},
    {kSetupChannelFont, Section::kSetup, "Шрифт списка каналов"},
    {kSetupLogin, Section::kSetup, "Логин:"},
    {kSetupPassword, Section::kSetup, "Пароль:"},
    {kSetupSavePassword, Section::kSetup, "Сохранять пароль"},
    {kSetupUseProxy, Section::kSetup, "Использовать при подключении к интернету proxy"},
    {kSetupProxyServer, Section::kSetup, "Сервер:"},
    {kSetupProxyPort, Section::kSetup, "Порт:"},
    {kSetupProxyLogin, Section::kSetup, "Логин:"},
    {kSetupProxyPassword, Section::kSetup, "Пароль:"},
    {kSetupFavouriteList, Section::kSetup, "Список любимых передач:"},
    {kSetupFavouriteName, Section::kSetup, "Передача:"},
    {kSetupFavouriteNote, Section::kSetup, "На любимые передачи оповещение поставится только после обновления телепрограммы."},
    {kSetupAdd, Section::kSetup, "Добавить"},
    {kSetupChange, Section::kSetup, "Изменить"},
    {kSetupDelete, Section::kSetup, "Удалить"},
    {kSetupFavouriteColumn, Section::kSetup, "Передача"},
    {kSetupExactMatch, Section::kSetup, "Жесткое равенство"},
    {kSetupSetAlarm, Section::kSetup, "Ставить оповещение"},
    {kSetupShowBefore, Section::kSetup, "Выводить за"},
    {kSetupMinutesBefore, Section::kSetup, "минут до начала передачи."},
    {kSetupHideAfter, Section::kSetup, "Скрывать через"},
    {kSetupMinutesAfter, Section::kSetup, "минут после вывода (0 - не скрывать)."},
    {kSetupPlaySound, Section::kSetup, "Проигрывать файл при появлении окна оповещения"},
    {kSetupLoopSound, Section::kSetup, "\"Зацикливать\" звук"},
    {kSetupPosition, Section::kSetup, "Положение"},
    {kSetupTransparency, Section::kSetup, "Прозрачность"},
    {kSetupOsd, Section::kSetup, "OSD оповещение"},
    {kSetupOsdFont, Section::kSetup, "Шрифт"},
    {kSetupOsdSize, Section::kSetup, "Размер"},
    {kSetupOsdColour, Section::kSetup, "Цвет"},
    {kSetupOsdTest, Section::kSetup, "Тест"},
    {kSetupPosBottomRight, Section::kSetup, "Правый нижний угол"},
    {kSetupPosBottomCentre, Section::kSetup, "По центру внизу"},
    {kSetupPosBottomLeft, Section::kSetup, "Левый нижний угол"},
    {kSetupPosLeftCentre, Section::kSetup, "Слева по центру"},
    {kSetupPosTopLeft, Section::kSetup, "Левый верхний угол"},
    {kSetupPosTopCentre, Section::kSetup, "Вверху по центру"},
    {kSetupPosTopRight, Section::kSetup, "Правый верхний угол"},
    {kSetupPosRightCentre, Section::kSetup, "Справа по центру"},
    {kSetupPosScreenCentre, Section::kSetup, "По центру экрана"},
    {kSetupFetchFavourites, Section::kSetup, "Получить список своих \"любимых\" с сайта"},

    // [Tips]
    {kTipsCaption, Section::kTips, "Совет дня"},
    {kTipsNext, Section::kTips, "&Следующий"},
    {kTipsPrevious, Section::kTips, "&Предыдущий"},
    {kTipsClose, Section::kTips, "&Закрыть"},
    {kTipsDidYouKnow, Section::kTips, "А знаете ли Вы, что..."},
    {kTipsShowAtStart, Section::kTips, "Показывать \"Совет дня\" при запуске программы"},
    {kTipsTip, Section::kTips, "Совет"},

    // [Manager]
    {kManagerCaption, Section::kManager, "Zeltravia VURE - Менеджер каналов"},
    {kManagerHelp, Section::kManager, "Справка"},
    {kManagerHelpHint, Section::kManager, "Открыть справочную информацию по работе с Менеджером каналов"},
    {kManagerOk, Section::kManager, "OK"},
    {kManagerCancel, Section::kManager, "Отмена"},
    {kManagerAllChannels, Section::kManager, "Все каналы"},
    {kManagerGroups, Section::kManager, "Группы каналов"},
    {kManagerGroupChannels, Section::kManager, "Каналы в группе"},
    {kManagerDelete, Section::kManager, "Удалить"},
    {kManagerDeleteChannelHint, Section::kManager, "Удалить канал из всех групп"},
    {kManagerChangeZone, Section::kManager, "Изменить часовой пояс"},
    {kManagerChangeZoneHint, Section::kManager, "Изменить часовой пояс выбранного канала"},
    {kManagerCopyToGroupHint, Section::kManager, "Скопировать выбранный канал в группу"},
    {kManagerChannelUpHint, Section::kManager, "Переместить канал вверх"},
    {kManagerChannelDownHint, Section::kManager, "Переместить канал вниз"},
    {kManagerCreate, Section::kManager, "Создать"},
    {kManagerCreateHint, Section::kManager, "Создать новую группу"},
    {kManagerRename, Section::kManager, "Переименовать"},
    {kManagerRenameHint, Section::kManager, "Переименовать текущую группу"},
    {kManagerDeleteGroupHint, Section::kManager, "Удалить текущую группу"},
    {kManagerGroupUpHint, Section::kManager, "Переместить группу вверх"},
    {kManagerGroupDownHint, Section::kManager, "Переместить группу вниз"},
    {kManagerRemoveFromGroupHint, Section::kManager, "Удалить выбранный канал из группы"},
    {kManagerRenameChannelHint, Section::kManager, "Изменить название выбранного канала"},
    {kManagerMoveUp, Section::kManager, "Переместить вверх"},
    {kManagerMoveDown, Section::kManager, "Переместить вниз"},
    {kManagerDeleteChannel, Section::kManager, "Удалить канал"},
    {kManagerCreateGroup, Section::kManager, "Создать группу"},
    {kManagerRenameGroup, Section::kManager, "Изменить название групы"},
    {kManagerDeleteGroup, Section::kManager, "Удалить группу"},
    {kManagerRenameChannel, Section::kManager, "Переименовать канал"},

    // [InfoCh]
    {kInfoChCaption, Section::kInfoCh, "Zeltravia VURE - Информация о канале"},
    {kInfoChClose, Section::kInfoCh, "ЗАКРЫТЬ ОКНО"},
    {kInfoChSite, Section::kInfoCh, "Сайт канала"},
    {kInfoChNoInfo, Section::kInfoCh, "Нет информации об этом канале"},
    {kInfoChNoSite, Section::kInfoCh, "<нет данных по сайту этого телеканала>"},

    // [Delete]
    {kDeleteCaption, Section::kDelete, "Zeltravia VURE"},
    {kDeleteDone, Section::kDelete, "Готово"},
    {kDeleteCancel, Section::kDelete, "Отмена"},
    {kDeleteWeeksButton, Section::kDelete, "Удалить выбранные недели"},
    {kDeleteCompact, Section::kDelete, "Сжатие базы с телепередачами"},
    {kDeleteWeeks, Section::kDelete, "Недели"},
    {kDeleteWeekEntry, Section::kDelete, "Неделя с %s по %s"},

    // [Zone]
    {kZoneCaption, Section::kZone, "Zeltravia VURE - выбор часового пояса"},
    {kZoneOk, Section::kZone, "OK"},
    {kZoneCancel, Section::kZone, "Отмена"},
    {kZonePrompt, Section::kZone, "Пожалуйста выберите часовую зону"},

    // [Enter]
    {kEnterCaption, Section::kEnter, "Zeltravia VURE - Менеджер каналов"},
    {kEnterOk, Section::kEnter, "ОК"},
    {kEnterCancel, Section::kEnter, "Отмена"},
    {kEnterGroupPrompt, Section::kEnter, "Введите новое название группы"},
    {kEnterChannelPrompt, Section::kEnter, "Введите новое название канала"},

    // [Base]
    {kBaseCaption, Section::kBase, "Zeltravia"},
    {kBaseOk, Section::kBase, "OK"},
    {kBaseCancel, Section::kBase, "Отмена"},
    {kBaseCreateEmpty, Section::kBase, "Создать пустую базу"},

    // [Print]
    {kPrintCaption, Section::kPrint, "Zeltravi VURE - Печать телепрограммы"},
    {kPrintHelp, Section::kPrint, "Справка"},
    {kPrintHelpHint, Section::kPrint, "Открыть справочную информацию по печати телепрограммы"},
    {kPrintBack, Section::kPrint, "Назад"},
    {kPrintCancel, Section::kPrint, "Отмена"},
    {kPrintNext, Section::kPrint, "Далее"},
    {kPrintPrint, Section::kPrint, "Печать"},
    {kPrintScale, Section::kPrint, "Масштаб"},
    {kPrintPage, Section::kPrint, "Страница"},
    {kPrintPrinter, Section::kPrint, "Принтер"},
    {kPrintPaperSize, Section::kPrint, "Размер бумаги"},
    {kPrintOrientation, Section::kPrint, "Ориентация"},
    {kPrintPortrait, Section::kPrint, "Книжная"},
    {kPrintLandscape, Section::kPrint, "Альбомная"},
    {kPrintColour, Section::kPrint, "Цветная печать"},
    {kPrintMonochrome, Section::kPrint, "Монохромная печать"},
    {kPrintQualityBest, Section::kPrint, "Лучшее качество печати"},
    {kPrintQualityNormal, Section::kPrint, "Нормальное качество печати"},
    {kPrintQualityDraft, Section::kPrint, "Черновое качество печати"},
    {kPrintParameters, Section::kPrint, "Параметры печати"},
    {kPrintColumnCount, Section::kPrint, "Количество колонок"},
    {kPrintColumnMargins, Section::kPrint, "Поля колонок (в мм)"},
    {kPrintMarginTop, Section::kPrint, "Верхнее"},
    {kPrintMarginBottom, Section::kPrint, "Нижнее"},
    {kPrintMarginLeft, Section::kPrint, "Левое"},
    {kPrintMarginRight, Section::kPrint, "Правое"},
    {kPrintColumnGap, Section::kPrint, "Расстояние между колонками"},
    {kPrintMore, Section::kPrint, "Дополнительно"},
    {kPrintChannelPerColumn, Section::kPrint, "Каждый канал с новой колонки"},
    {kPrintDayPerPage, Section::kPrint, "Новый день с новой страницы"},
    {kPrintTimeRange, Section::kPrint, "Печатать в промежутке времени"},
    {kPrintFrom, Section::kPrint, "с"},
    {kPrintTo, Section::kPrint, "по"},
    {kPrintLimitDescriptions, Section::kPrint, "Ограничить длину анонсов в"},
    {kPrintCharacters, Section::kPrint, "символов"},
    {kPrintFont, Section::kPrint, "Шрифт для печати"},
    {kPrintGuide, Section::kPrint, "Телепрограмма"},
    {kPrintAsShown, Section::kPrint, "Печатать то что изображено на экране"},
    {kPrintByParameters, Section::kPrint, "Печатать по выбранным параметрам"},
    {kPrintWeek, Section::kPrint, "Неделя"},
    {kPrintEndTimes, Section::kPrint, "Печатать время окончания передач"},
    {kPrintTwoSided, Section::kPrint, "Двусторонняя печать"},
    {kPrintFitWidth, Section::kPrint, "По ширине страницы"},
    {kPrintFitHeight, Section::kPrint, "По высоте страницы"},
    {kPrintFitScreen, Section::kPrint, "По экрану"},
    {kPrintDays, Section::kPrint, "Понедельник/Вторник/Среда/Четверг/Пятница/Суббота/Воскресенье"},
    {kPrintTypeInformation, Section::kPrint, "Информационные программы"},
    {kPrintTypeFilms, Section::kPrint, "Художественные фильмы"},
    {kPrintTypeSerials, Section::kPrint, "Сериалы"},
    {kPrintTypeCartoons, Section::kPrint, "Мультфильмы"},
    {kPrintTypeSport, Section::kPrint, "Спортивные передачи"},
    {kPrintTypeTalkShow, Section::kPrint, "Ток-шоу"},
    {kPrintTypeInvestigation, Section::kPrint, "Телевизионное раследование"},
    {kPrintTypeEducation, Section::kPrint, "Образовательные программы"},
    {kPrintTypeMusic, Section::kPrint, "Музыкальные передачи"},
    {kPrintTypeGames, Section::kPrint, "Игровые передачи"},
    {kPrintTypeHumour, Section::kPrint, "Юмористические передачи"},
    {kPrintTypeChildren, Section::kPrint, "Детские передачи"},
    {kPrintTypeNature, Section::kPrint, "Природа и животный мир"},
    {kPrintTypeCulture, Section::kPrint, "Культурная жизнь"},
    {kPrintTypeOther, Section::kPrint, "Другие передачи"},
    {kPrintTypeFavourites, Section::kPrint, "Любимые передачи"},
    {kPrintCheckAll, Section::kPrint, "Пометить все"},
    {kPrintUncheckAll, Section::kPrint, "Снять все"},

    // [Update]
    {kUpdateCaption, Section::kUpdate, "Zeltravia VURE - Обновление телепрограммы"},
    {kUpdateHelp, Section::kUpdate, "Справка"},
    {kUpdateHelpHint, Section::kUpdate, "Открыть справочную информацию по обновлению телепрограмм"},
    {kUpdateCancel, Section::kUpdate, "Отмена"},
    {kUpdateDone, Section::kUpdate, "Готово"},
    {kUpdateNext, Section::kUpdate, "Дальше"},
    {kUpdateAttention, Section::kUpdate, "ВНИМАНИЕ:"},
    {kUpdateRegistrationNote, Section::kUpdate, "Для обновления телепрограммы из интернета нужны логин и пароль. Получить их можно, бесплатно зарегистрировавшись на сайте программы Zeltravia VURE."},
    {kUpdateRegister, Section::kUpdate, "БЕСПЛАТНАЯ РЕГИСТРАЦИЯ"},
    {kUpdateRegisterHint, Section::kUpdate, "Зарегистрироваться на сайте программы Zeltravia VURE"},
    {kUpdateRemind, Section::kUpdate, "напомнить пароль"},
    {kUpdateRemindHint, Section::kUpdate, "Получить забытый пароль по почте с сайта программы Zeltravia VURE"},
    {kUpdateLogin, Section::kUpdate, "Логин:"},
    {kUpdatePassword, Section::kUpdate, "Пароль:"},
    {kUpdateSavePassword, Section::kUpdate, "Запоминать пароль"},
    {kUpdateFromInternet, Section::kUpdate, "Обновить телепередачи из интернета"},
    {kUpdateFromFile, Section::kUpdate, "Обновить телепередачи из файла"},
    {kUpdateAnalysis, Section::kUpdate, "Анализ файла с телепрограммой"},
    {kUpdateAnalysisWait, Section::kUpdate, "Минуту, идет анализ данных файла с телепрограммой..."},
    {kUpdateChooseChannels, Section::kUpdate, "Выбор каналов для установки"},
    {kUpdateError, Section::kUpdate, "Ошибка при обновлении !!!"},
    {kUpdateUpdating, Section::kUpdate, "Обновление телепередач"},
    {kUpdateAdding, Section::kUpdate, "Добавляется..."},
    {kUpdateDetails, Section::kUpdate, "Подробная информация:"},
    {kUpdateDownloading, Section::kUpdate, "Получение данных с сайта программы"},
    {kUpdateAdded, Section::kUpdate, "Выбранные телепрограммы успешно добавлены"},
    {kUpdateRecommend, Section::kUpdate, "Рекомендуем удалить \"старую\" программу телепередач и сжать базу данных передач для ускорения работы программы и уменьшения размера файла базы данных:"},
    {kUpdateDeleteOld, Section::kUpdate, "Удалить \"старую\" программу передач"},
    {kUpdateLanguage, Section::kUpdate, "По возможности принимать телепрограмму на выбранном языке."},
};

// kTextCount is the enumerator after the last id, so it equals the number of ids. An id added
// without a row, or a row added without an id, stops the build here instead of leaving BuiltInText
// or SectionOf to index past the end.
static_assert(std::size(kEntries) == kTextCount, "one entry per id");

// The table lists the ids in their order, and each section's ids together
// in file order: so an id is its entry's index and a section is a range.
constexpr bool TableInOrder() {
  // Walks every row once during constant evaluation. A false result makes the static_assert below
  // fail the build, so this check has no run-time cost.
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    // A row out of place, such as two neighbours swapped, fails here. Together with the size
    // check, this makes the row at index i the row for id i, for every i.
    if (static_cast<std::size_t>(kEntries[i].id) != i) return false;
    // From one row to the next, the section may only stay the same or increase: Constants covers
    // rows 0 to 60, then About starts at 61. A Constants row placed after an About row fails. A
    // section with no rows at all still passes and gets an empty range in Tables.
    if (i > 0 && kEntries[i].section < kEntries[i - 1].section) return false;
  }
  // Reached only when every row passed both tests.
  return true;
}
// Together with the size check above, this lets SectionOf and BuiltInText use an id as an index,
// and lets Tables find all section bounds in one forward pass.
static_assert(TableInOrder(), "ids in order, sections contiguous in file order");

// A section's key in the language file, plus its UTF-8 label for the language editor. Tables
// converts only the label; the name is handed out unchanged.
struct SectionInfo {
  // SectionName returns this as a view of a string literal, so the view stays valid for the whole
  // run.
  std::string_view name;
  // Converted once by the Tables constructor into Tables::display.
  const char* display_utf8;
};

// Indexed by a section's underlying value, so row s must describe the Section whose value is s.
// The rows follow the enum's declaration order, from Constants at 0 to Update at 12. Reordering
// the Section enum needs this array reordered to match, because names are matched by position
// only.
constexpr SectionInfo kSections[kSectionCount] = {
    {"Constants", "Константы"},
    {"About", "Диалог \"О программе...\""},
    {"Main", "Главная форма"},
    {"Setup", "Настройки"},
    {"Tips", "Совет дня"},
    {"Manager", "Менеджер каналов"},
    {"InfoCh", "Информация о канале"},
    {"Delete", "Удаление"},
    {"Zone", "Часовые пояса"},
    {"Enter", "Ввод"},
    {"Base", "Создание базы"},
    {"Print", "Печать программы"},
    {"Update", "Обновление"},
};

// Built once: the Windows-1251 texts, every id in order, and where each
// section's ids begin.
struct Tables {
  // The converted text of each row, indexed by id. BuiltInText returns references into this
  // vector, and it is never changed after construction.
  std::vector<std::string> texts;
  // The converted label of each section, indexed by the section's underlying value, the same index
  // kSections uses.
  std::vector<std::string> display;
  // Holds 0 to kTextCount-1 in order, so ids[i] == i. It exists so that SectionTexts can return a
  // span over stored TextId values rather than build a list on each call.
  std::array<TextId, kTextCount> ids{};
  // The start index of each section's run, plus one sentinel at [kSectionCount]. Section s covers
  // rows [begin[s], begin[s+1]). With 61 Constants rows and 24 About rows, begin[0]=0, begin[1]=61
  // and begin[2]=85.
  std::array<std::size_t, kSectionCount + 1> begin{};

  // Runs once, from Get(). It reads only the constexpr tables. The bounds loop depends on the rows
  // being grouped by section, which TableInOrder has already proved.
  Tables() {
    // The final count is known in advance, so texts is sized once. display holds only
    // kSectionCount strings and grows without a reserve.
    texts.reserve(kTextCount);
    // Row order is id order, so after this loop texts[id] is the converted text for that id.
    for (const Entry& e : kEntries) texts.push_back(Utf8ToCp1251(e.utf8));
    // kSections is in enum order, so display[s] belongs to the Section whose value is s.
    for (const SectionInfo& s : kSections) display.push_back(Utf8ToCp1251(s.display_utf8));
    // Fills the identity table that SectionTexts slices.
    for (std::size_t i = 0; i < kTextCount; ++i) ids[i] = static_cast<TextId>(i);
    // A cursor into kEntries shared by all sections. It only moves forward, so finding every bound
    // costs one pass over the rows.
    std::size_t at = 0;
    // Visits sections in enum order, the same order the rows are grouped in. For s=0 the while
    // loop advances at from 0 to 61, where the first About row stops it; for s=1 it records
    // begin[1]=61 and runs on to 85.
    for (int s = 0; s < kSectionCount; ++s) {
      // Records where this section starts before its rows are consumed. If the row under the
      // cursor already belongs to a later section, the while loop does nothing, so this section's
      // range is empty (begin[s] == begin[s+1]).
      begin[s] = at;
      while (at < kTextCount && static_cast<int>(kEntries[at].section) == s) ++at;
    }
    // A closing sentinel, so begin[s + 1] exists for the last section too. Every row's section is
    // below kSectionCount, so the loop has consumed all rows and at equals kTextCount here.
    begin[kSectionCount] = at;
  }
};

// Builds Tables on the first call and returns the same object on every later call. The language
// guarantees that a block-scope static is initialised exactly once, even when several threads
// reach the first call together, and that it lives until static destruction at exit.
const Tables& Get() {
  static const Tables tables;
  return tables;
}

}  // namespace

// Lists the Section enumerators in declaration order, which is also the order of kSections and of
// the row groups in kEntries. Nothing is built at run time; the reference points to a
// function-local constexpr array that exists for the whole run.
const std::array<Section, kSectionCount>& FileSectionOrder() {
  static constexpr std::array<Section, kSectionCount> order = {
      Section::kConstants, Section::kAbout, Section::kMain,  Section::kSetup, Section::kTips,
      Section::kManager,   Section::kInfoCh, Section::kDelete, Section::kZone,  Section::kEnter,
      Section::kBase,      Section::kPrint, Section::kUpdate};
  return order;
}

// A different ordering of the same 13 sections, used for the editor list: Main first, then
// Constants, Setup, Manager, Print, Update, Delete, Tips, Base, Enter, InfoCh and Zone, with About
// last. Each section appears exactly once, so a loop over this array visits every section once.
const std::array<Section, kSectionCount>& EditorSectionOrder() {
  static constexpr std::array<Section, kSectionCount> order = {
      Section::kMain,  Section::kConstants, Section::kSetup, Section::kManager, Section::kPrint,
      Section::kUpdate, Section::kDelete,   Section::kTips,  Section::kBase,    Section::kEnter,
      Section::kInfoCh, Section::kZone,     Section::kAbout};
  return order;
}

// Reads the constexpr kSections directly, so it never triggers the Tables build. The index is not
// range-checked, so section must be one of the declared enumerators.
std::string_view SectionName(Section section) { return kSections[static_cast<int>(section)].name; }

// The first call from anywhere triggers the one-time build of Tables. The returned reference
// points into the static display vector and stays valid from then on.
const std::string& SectionDisplayName(Section section) { return Get().display[static_cast<int>(section)]; }

// Returns a view into Tables::ids, not a copy. For kAbout it is subspan(61, 85 - 61), the 24 ids
// from kAboutCaption to kAboutThanksEveryone in order. A section with no rows gives an empty span.
std::span<const TextId> SectionTexts(Section section) {
  const Tables& t = Get();
  // The same underlying value that indexes kSections and the begin table.
  const int s = static_cast<int>(section);
  // The length is the distance to the next section's start. The sentinel at begin[kSectionCount]
  // makes this work for the last section, Update, as well.
  return std::span<const TextId>(t.ids).subspan(t.begin[s], t.begin[s + 1] - t.begin[s]);
}

// Uses the id directly as a row index, which the two compile-time checks make correct, and reads
// only constexpr data, so Tables is not built. id must be below kTextCount, because kTextCount
// itself has no row.
Section SectionOf(TextId id) { return kEntries[id].section; }

// The text is converted once, then handed out by reference, so each later call costs one index.
// Ids with identical built-in text, such as the two Setup "Логин:" rows, return distinct strings
// with equal contents.
const std::string& BuiltInText(TextId id) { return Get().texts[id]; }

}  // namespace zlt::lang
