#pragma once
// The guide's texts, the one table of them. Every text the guide shows is
// named here by a stable C++ id (lang::kMainWeek ...) and has a built-in
// Russian text. A language file does not name texts by id: under each of
// the thirteen sections below, the key of an entry IS the built-in text,
// and its value the translation (docs/LANGUAGES.md). So these texts are the
// vocabulary of the file format: changing one orphans its translations in
// every language file made before.
//
// Sections and ids are in the order the guide applies them; the ids of a
// section are contiguous. A text may occur twice in one section ("Логин:"
// in Setup, once for the service and once for the proxy): two ids, one key,
// one translation.
//
// Built-in texts are Windows-1251, made once on first use (the table in the
// source is UTF-8); the references returned stay valid for the program's
// life. Everything here is safe to call from any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zlt::lang {

// The text sections of a language file, in file order.
enum class Section : std::uint8_t {
  kConstants,  // messages, formats and texts used by code across the guide
  kAbout,      // about box
  kMain,       // main window, its menus, tool bar, type bar and pop-up menus
  kSetup,      // settings dialog
  kTips,       // tip-of-the-day window
  kManager,    // channel manager
  kInfoCh,     // channel information window
  kDelete,     // removal of old weeks
  kZone,       // time-zone dialog
  kEnter,      // name-entry dialog
  kBase,       // database-not-found dialog
  kPrint,      // print window
  kUpdate,     // update wizard
};
inline constexpr int kSectionCount = 13;

// Every text, section by section in the guide's order; the comment is the
// built-in text (cut when long).
enum TextId : std::uint16_t {
  // [Constants]
  kConstDateFormat,  // dd.mm.yyyy
  kConstShortDateFormat,  // dd.mm
  kConstOnMonday,  // понедельник
  kConstOnTuesday,  // вторник
  kConstOnWednesday,  // среду
  kConstOnThursday,  // четверг
  kConstOnFriday,  // пятницу
  kConstOnSaturday,  // субботу
  kConstOnSunday,  // воскресенье
  kConstWholeWeekHint,  // всю неделю с %s по %s
  kConstShowGuideFor,  // Показать программу передач на
  kConstMon,  // ПН
  kConstTue,  // ВТ
  kConstWed,  // СР
  kConstThu,  // ЧТ
  kConstFri,  // ПТ
  kConstSat,  // СБ
  kConstSun,  // ВС
  kConstWholeWeek,  // ВСЯ НЕДЕЛЯ
  kConstTabWeek,  // НЕДЕЛЯ
  kConstTabNow,  // СЕЙЧАС
  kConstTabSearch,  // ПОИСК
  kConstAllChannels,  // Все каналы
  kConstAllGroupChannelsEntry,  // <Все каналы группы>
  kConstAllGroupChannels,  // Все каналы группы
  kConstNothingChosen,  // <Ничего не выбрано>
  kConstNoData,  // НЕТ ДАННЫХ ДЛЯ ОТОБРАЖЕНИЯ
  kConstNothingNow,  // CЕЙЧАС НИЧЕГО НЕ ИДЕТ
  kConstNothingFound,  // ПО ДАННОМУ ЗАПРОСУ НИЧЕГО НЕ НАЙДЕНО
  kConstDeleteGroupQuestion,  // Вы действительно хотите удалить группу каналов "%s"?
  kConstDatabaseNotFound,  // ВНИМАНИЕ: база данных c телепередачами не найдена по указ...
  kConstDatabaseUnusable,  // ВНИМАНИЕ: база данных c телепередачами повреждена или уже...
  kConstNoDatabase,  // Не найдена база с телепрограммой.
  kConstClosing,  // Zeltravia VURE завершает свою работу.
  kConstCannotWrite,  // ВНИМАНИЕ: невозможно записывать изменения на диск.
  kConstCancelUpdateQuestion,  // Вы действительно хотите отменить обновление передач?
  kConstDeleteChannelQuestion,  // Вы действительно хотите удалить канал %s?
  kConstDeleteChannelWarning,  // ВНИМАНИЕ: Канал будет удален из всех групп.
  kConstDeleteFromGroupQuestion,  // Вы действительно хотите удалить канал %s из группы "%s"?
  kConstYes,  // Да
  kConstNo,  // Нет
  kConstCompacted,  // Сжатие успешно завершено
  kConstPrinterMessage1,  // Я не могу распечатать программу, т.к. выбран принтер
  kConstPrinterMessage2,  // который не выводит результат непосредственно на бумагу.
  kConstConnectFailed,  // Не удалось установить соединение с сайтом. Проверьте свои...
  kConstBadAnswer,  // Сервер вернул неправильную информацию.
  kConstFormatChanged,  // Изменился формат данных для обновления телепрограммы. Ска...
  kConstDownloadFailed,  // Не удалось скачать телепрограмму с сайта. Проверьте свои ...
  kConstDownloadError,  // Ошибка при скачивании данных.
  kConstConnecting,  // Установка соединения с сайтом Zeltravia VURE...
  kConstDownloading,  // Скачивание телепрограмммы с сайта Zeltravia VURE...
  kConstAlarmOff,  // Снять оповещение
  kConstAlarmOn,  // Установить оповещение
  kConstFavouriteOff,  // Убрать из "любимых"
  kConstFavouriteOn,  // Добавить в "любимые"
  kConstCreateFailed,  // Не удалось создать базу с телепередачами по указанному пути.
  kConstBadUpdateFile,  // Неверный формат данных в выбранном файле с телепрограммой.
  kConstBadLogin,  // Неправильно указаны логин и пароль. Введите правильный ло...
  kConstBadDataOrLogin,  // Ошибка в данных с телепрограммой или неправильно указаны ...
  kConstTurnPages,  // Переложите листы с напечатанной первой стороной из выходн...
  kConstFetchFavouritesQuestion,  // Вы действительно хотите получить список своих "любимых" п...
  // [About]
  kAboutCaption,  // О программе...
  kAboutVersion,  // Версия
  kAboutDevelopment,  // Разработка
  kAboutProgramme,  // Телепрограмма
  kAboutSupport,  // Служба поддержки
  kAboutSite,  // Сайт программы
  kAboutThanks,  // Благодарности:
  kAboutLegalProgram,  // Программа распространяется «как есть», без каких-либо гар...
  kAboutLegalSchedule,  // Телепрограмма предоставляется только для личного некоммер...
  kAboutMailDeveloper,  // Написать письмо автору программы
  kAboutMailProgramme,  // Написать письмо составителю телепрограмм
  kAboutMailSupport,  // Написать письмо в службу поддержки
  kAboutVisitSite,  // Посетить сайт программы
  kAboutThanksLibraries,  // Библиотеки, на которых построена программа:
  kAboutThanksQt,  // Qt — окна, графика и сеть
  kAboutThanksSodium,  // libsodium — криптография
  kAboutThanksCurl,  // libcurl — передача данных по сети
  kAboutThanksZlib,  // zlib — сжатие данных
  kAboutThanksExpat,  // expat — разбор XML
  kAboutThanksGoogleTest,  // GoogleTest — проверка программы
  kAboutThanksSample,  // Пример телепрограммы:
  kAboutThanksTeam,  // команда Zeltravia VURE
  kAboutThanksUsers,  // Пользователям:
  kAboutThanksEveryone,  // всем, кто присылал замечания и пожелания
  // [Main]
  kMainTime,  // Время:
  kMainToday,  // Сегодня:
  kMainWeek,  // неделя
  kMainChannelList,  // список каналов
  kMainProgramme,  // Передача
  kMainSearch,  // Искать
  kMainSearchHint,  // Начать поиск передач
  kMainShowReminders,  // Показать все установленные оповещения
  kMainShowFavourites,  // Показать все "любимые" передачи
  kMainProgrammes,  // ПЕРЕДАЧИ
  kMainDecrease,  // Уменьшить на 1
  kMainIncrease,  // Увеличить на 1
  kMainTypeNews,  // Новости
  kMainTypeFilms,  // Художественные фильмы
  kMainTypeSerials,  // Сериалы
  kMainTypeCartoons,  // Мультфильмы
  kMainTypeSport,  // Спорт
  kMainTypeTalkShow,  // Ток-шоу
  kMainTypeInvestigations,  // Телевизионные расследования
  kMainTypeScience,  // Научно-популярные передачи
  kMainTypeMusic,  // Музыка
  kMainTypeGames,  // Игровые передачи
  kMainTypeHumour,  // Юмор
  kMainTypeChildren,  // Детские передачи
  kMainTypeNature,  // Природа и животный мир
  kMainTypeCulture,  // Культурная жизнь
  kMainTypeOther,  // Другие
  kMainTypeFavourites,  // Любимые передачи
  kMainCheckAllTypes,  // Пометить все типы передач
  kMainUncheckAllTypes,  // Снять все типы передач
  kMainMenuGuide,  // ТВ программа
  kMainUpdate,  // Обновление телепрограммы
  kMainAccount,  // Личный кабинет
  kMainNews,  // Новости программы
  kMainPrintGuide,  // Распечатать телепрограмму
  kMainMinimizeToTray,  // Свернуть в системный трей
  kMainExit,  // Выход
  kMainMenuHelp,  // Помощь
  kMainTips,  // Совет дня
  kMainHelp,  // Справка
  kMainSite,  // Сайт программы
  kMainSupport,  // Служба поддержки
  kMainAbout,  // О программе...
  kMainMenuPages,  // Закладки
  kMainPageWeek,  // ТВ программа на неделю
  kMainPageNow,  // Идущие сейчас передачи
  kMainPageSearch,  // Поиск передач
  kMainMenuSettings,  // Настройки
  kMainSettings,  // Основные настройки программы
  kMainManager,  // Менеджер каналов
  kMainDeleteOld,  // Удалить "старую" программу передач
  kMainMenuView,  // Вид
  kMainShowEndTime,  // Показывать время конца передачи
  kMainShowType,  // Показывать тип передачи
  kMainStripes,  // Разделительные полосы
  kMainShowPast,  // Показывать прошедшие передачи
  kMainOneLine,  // Передачи в одну строку
  kMainShowPictures,  // Отображать картинки
  kMainSortChannels,  // Сортировать каналы
  kMainSortByStart,  // по времени начала передачи
  kMainSortByGroup,  // по каналам в группе
  kMainChannelPanel,  // Панель каналов
  kMainPanelLeft,  // Слева
  kMainPanelRight,  // Справа
  kMainPrint,  // Распечатать
  kMainChannelInfo,  // Информация о канале
  kMainDeleteChannel,  // Удалить канал
  kMainGroupUp,  // Переместить группу выше
  kMainGroupDown,  // Переместить группу ниже
  kMainDeleteGroup,  // Удалить группу
  kMainMenuPlugins,  // Плагины
  kMainPluginPanel,  // Панель плагинов
  // [Setup]
  kSetupCaption,  // Zeltravia VURE - Настройки программы
  kSetupHelp,  // Справка
  kSetupHelpHint,  // Открыть справочную информацию по настройкам программы
  kSetupOk,  // Ok
  kSetupCancel,  // Отмена
  kSetupPageAlarm,  // Автооповещение
  kSetupPageFavourites,  // Любимые передачи
  kSetupPageMain,  // Основные
  kSetupPageUpdate,  // Обновление
  kSetupLanguage,  // Язык:
  kSetupSkin,  // Шкурка:
  kSetupStartMinimized,  // Запускаться свернутым в системный трей
  kSetupAutorun,  // Загружаться при запуске Windows
  kSetupCloseToTray,  // Сворачиваться в трей при закрытии программы
  kSetupMagnet,  // "Липкие окошки"
  kSetupDayStart,  // Новый день начинается в
  kSetupHours,  // ч.
  kSetupListFont,  // Шрифт списка телепередач
  kSetupChannelFont,  // Шрифт списка каналов
  kSetupLogin,  // Логин:
  kSetupPassword,  // Пароль:
  kSetupSavePassword,  // Сохранять пароль
  kSetupUseProxy,  // Использовать при подключении к интернету proxy
  kSetupProxyServer,  // Сервер:
  kSetupProxyPort,  // Порт:
  kSetupProxyLogin,  // Логин:
  kSetupProxyPassword,  // Пароль:
  kSetupFavouriteList,  // Список любимых передач:
  kSetupFavouriteName,  // Передача:
  kSetupFavouriteNote,  // На любимые передачи оповещение поставится только после об...
  kSetupAdd,  // Добавить
  kSetupChange,  // Изменить
  kSetupDelete,  // Удалить
  kSetupFavouriteColumn,  // Передача
  kSetupExactMatch,  // Жесткое равенство
  kSetupSetAlarm,  // Ставить оповещение
  kSetupShowBefore,  // Выводить за
  kSetupMinutesBefore,  // минут до начала передачи.
  kSetupHideAfter,  // Скрывать через
  kSetupMinutesAfter,  // минут после вывода (0 - не скрывать).
  kSetupPlaySound,  // Проигрывать файл при появлении окна оповещения
  kSetupLoopSound,  // "Зацикливать" звук
  kSetupPosition,  // Положение
  kSetupTransparency,  // Прозрачность
  kSetupOsd,  // OSD оповещение
  kSetupOsdFont,  // Шрифт
  kSetupOsdSize,  // Размер
  kSetupOsdColour,  // Цвет
  kSetupOsdTest,  // Тест
  kSetupPosBottomRight,  // Правый нижний угол
  kSetupPosBottomCentre,  // По центру внизу
  kSetupPosBottomLeft,  // Левый нижний угол
  kSetupPosLeftCentre,  // Слева по центру
  kSetupPosTopLeft,  // Левый верхний угол
  kSetupPosTopCentre,  // Вверху по центру
  kSetupPosTopRight,  // Правый верхний угол
  kSetupPosRightCentre,  // Справа по центру
  kSetupPosScreenCentre,  // По центру экрана
  kSetupFetchFavourites,  // Получить список своих "любимых" с сайта
  // [Tips]
  kTipsCaption,  // Совет дня
  kTipsNext,  // &Следующий
  kTipsPrevious,  // &Предыдущий
  kTipsClose,  // &Закрыть
  kTipsDidYouKnow,  // А знаете ли Вы, что...
  kTipsShowAtStart,  // Показывать "Совет дня" при запуске программы
  kTipsTip,  // Совет
  // [Manager]
  kManagerCaption,  // Zeltravia VURE - Менеджер каналов
  kManagerHelp,  // Справка
  kManagerHelpHint,  // Открыть справочную информацию по работе с Менеджером каналов
  kManagerOk,  // OK
  kManagerCancel,  // Отмена
  kManagerAllChannels,  // Все каналы
  kManagerGroups,  // Группы каналов
  kManagerGroupChannels,  // Каналы в группе
  kManagerDelete,  // Удалить
  kManagerDeleteChannelHint,  // Удалить канал из всех групп
  kManagerChangeZone,  // Изменить часовой пояс
  kManagerChangeZoneHint,  // Изменить часовой пояс выбранного канала
  kManagerCopyToGroupHint,  // Скопировать выбранный канал в группу
  kManagerChannelUpHint,  // Переместить канал вверх
  kManagerChannelDownHint,  // Переместить канал вниз
  kManagerCreate,  // Создать
  kManagerCreateHint,  // Создать новую группу
  kManagerRename,  // Переименовать
  kManagerRenameHint,  // Переименовать текущую группу
  kManagerDeleteGroupHint,  // Удалить текущую группу
  kManagerGroupUpHint,  // Переместить группу вверх
  kManagerGroupDownHint,  // Переместить группу вниз
  kManagerRemoveFromGroupHint,  // Удалить выбранный канал из группы
  kManagerRenameChannelHint,  // Изменить название выбранного канала
  kManagerMoveUp,  // Переместить вверх
  kManagerMoveDown,  // Переместить вниз
  kManagerDeleteChannel,  // Удалить канал
  kManagerCreateGroup,  // Создать группу
  kManagerRenameGroup,  // Изменить название групы
  kManagerDeleteGroup,  // Удалить группу
  kManagerRenameChannel,  // Переименовать канал
  // [InfoCh]
  kInfoChCaption,  // Zeltravia VURE - Информация о канале
  kInfoChClose,  // ЗАКРЫТЬ ОКНО
  kInfoChSite,  // Сайт канала
  kInfoChNoInfo,  // Нет информации об этом канале
  kInfoChNoSite,  // <нет данных по сайту этого телеканала>
  // [Delete]
  kDeleteCaption,  // Zeltravia VURE
  kDeleteDone,  // Готово
  kDeleteCancel,  // Отмена
  kDeleteWeeksButton,  // Удалить выбранные недели
  kDeleteCompact,  // Сжатие базы с телепередачами
  kDeleteWeeks,  // Недели
  kDeleteWeekEntry,  // Неделя с %s по %s
  // [Zone]
  kZoneCaption,  // Zeltravia VURE - выбор часового пояса
  kZoneOk,  // OK
  kZoneCancel,  // Отмена
  kZonePrompt,  // Пожалуйста выберите часовую зону
  // [Enter]
  kEnterCaption,  // Zeltravia VURE - Менеджер каналов
  kEnterOk,  // ОК
  kEnterCancel,  // Отмена
  kEnterGroupPrompt,  // Введите новое название группы
  kEnterChannelPrompt,  // Введите новое название канала
  // [Base]
  kBaseCaption,  // Zeltravia
  kBaseOk,  // OK
  kBaseCancel,  // Отмена
  kBaseCreateEmpty,  // Создать пустую базу
  // [Print]
  kPrintCaption,  // Zeltravi VURE - Печать телепрограммы
  kPrintHelp,  // Справка
  kPrintHelpHint,  // Открыть справочную информацию по печати телепрограммы
  kPrintBack,  // Назад
  kPrintCancel,  // Отмена
  kPrintNext,  // Далее
  kPrintPrint,  // Печать
  kPrintScale,  // Масштаб
  kPrintPage,  // Страница
  kPrintPrinter,  // Принтер
  kPrintPaperSize,  // Размер бумаги
  kPrintOrientation,  // Ориентация
  kPrintPortrait,  // Книжная
  kPrintLandscape,  // Альбомная
  kPrintColour,  // Цветная печать
  kPrintMonochrome,  // Монохромная печать
  kPrintQualityBest,  // Лучшее качество печати
  kPrintQualityNormal,  // Нормальное качество печати
  kPrintQualityDraft,  // Черновое качество печати
  kPrintParameters,  // Параметры печати
  kPrintColumnCount,  // Количество колонок
  kPrintColumnMargins,  // Поля колонок (в мм)
  kPrintMarginTop,  // Верхнее
  kPrintMarginBottom,  // Нижнее
  kPrintMarginLeft,  // Левое
  kPrintMarginRight,  // Правое
  kPrintColumnGap,  // Расстояние между колонками
  kPrintMore,  // Дополнительно
  kPrintChannelPerColumn,  // Каждый канал с новой колонки
  kPrintDayPerPage,  // Новый день с новой страницы
  kPrintTimeRange,  // Печатать в промежутке времени
  kPrintFrom,  // с
  kPrintTo,  // по
  kPrintLimitDescriptions,  // Ограничить длину анонсов в
  kPrintCharacters,  // символов
  kPrintFont,  // Шрифт для печати
  kPrintGuide,  // Телепрограмма
  kPrintAsShown,  // Печатать то что изображено на экране
  kPrintByParameters,  // Печатать по выбранным параметрам
  kPrintWeek,  // Неделя
  kPrintEndTimes,  // Печатать время окончания передач
  kPrintTwoSided,  // Двусторонняя печать
  kPrintFitWidth,  // По ширине страницы
  kPrintFitHeight,  // По высоте страницы
  kPrintFitScreen,  // По экрану
  kPrintDays,  // Понедельник/Вторник/Среда/Четверг/Пятница/Суббота/Воскрес...
  kPrintTypeInformation,  // Информационные программы
  kPrintTypeFilms,  // Художественные фильмы
  kPrintTypeSerials,  // Сериалы
  kPrintTypeCartoons,  // Мультфильмы
  kPrintTypeSport,  // Спортивные передачи
  kPrintTypeTalkShow,  // Ток-шоу
  kPrintTypeInvestigation,  // Телевизионное раследование
  kPrintTypeEducation,  // Образовательные программы
  kPrintTypeMusic,  // Музыкальные передачи
  kPrintTypeGames,  // Игровые передачи
  kPrintTypeHumour,  // Юмористические передачи
  kPrintTypeChildren,  // Детские передачи
  kPrintTypeNature,  // Природа и животный мир
  kPrintTypeCulture,  // Культурная жизнь
  kPrintTypeOther,  // Другие передачи
  kPrintTypeFavourites,  // Любимые передачи
  kPrintCheckAll,  // Пометить все
  kPrintUncheckAll,  // Снять все
  // [Update]
  kUpdateCaption,  // Zeltravia VURE - Обновление телепрограммы
  kUpdateHelp,  // Справка
  kUpdateHelpHint,  // Открыть справочную информацию по обновлению телепрограмм
  kUpdateCancel,  // Отмена
  kUpdateDone,  // Готово
  kUpdateNext,  // Дальше
  kUpdateAttention,  // ВНИМАНИЕ:
  kUpdateRegistrationNote,  // Для обновления телепрограммы из интернета нужны логин и п...
  kUpdateRegister,  // БЕСПЛАТНАЯ РЕГИСТРАЦИЯ
  kUpdateRegisterHint,  // Зарегистрироваться на сайте программы Zeltravia VURE
  kUpdateRemind,  // напомнить пароль
  kUpdateRemindHint,  // Получить забытый пароль по почте с сайта программы Zeltra...
  kUpdateLogin,  // Логин:
  kUpdatePassword,  // Пароль:
  kUpdateSavePassword,  // Запоминать пароль
  kUpdateFromInternet,  // Обновить телепередачи из интернета
  kUpdateFromFile,  // Обновить телепередачи из файла
  kUpdateAnalysis,  // Анализ файла с телепрограммой
  kUpdateAnalysisWait,  // Минуту, идет анализ данных файла с телепрограммой...
  kUpdateChooseChannels,  // Выбор каналов для установки
  kUpdateError,  // Ошибка при обновлении !!!
  kUpdateUpdating,  // Обновление телепередач
  kUpdateAdding,  // Добавляется...
  kUpdateDetails,  // Подробная информация:
  kUpdateDownloading,  // Получение данных с сайта программы
  kUpdateAdded,  // Выбранные телепрограммы успешно добавлены
  kUpdateRecommend,  // Рекомендуем удалить "старую" программу телепередач и сжат...
  kUpdateDeleteOld,  // Удалить "старую" программу передач
  kUpdateLanguage,  // По возможности принимать телепрограмму на выбранном языке.
  kTextCount
};

// The sections in file order, and in the order of the language editor's list.
const std::array<Section, kSectionCount>& FileSectionOrder();
const std::array<Section, kSectionCount>& EditorSectionOrder();

// The section's name in the file ("Constants").
std::string_view SectionName(Section section);
// The section's name in the language editor ("Константы"), Windows-1251.
const std::string& SectionDisplayName(Section section);
// The ids of `section` in order.
std::span<const TextId> SectionTexts(Section section);
// The section `id` belongs to.
Section SectionOf(TextId id);
// The built-in text of `id`, which is also its key in the file
// (Windows-1251).
const std::string& BuiltInText(TextId id);

}  // namespace zlt::lang
