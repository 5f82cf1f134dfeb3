/*
 * Lists, as one compile-time array, the program state that the list check finds without a keeper
 * under its own name, and says for each either which keeper restores it or why it needs none. Each
 * TStateEntry row pairs a name with an optional target. Where Keeper is set, it names a keeper
 * registered in the state keeper files, such as "SetServerDownloadLimits" or
 * "SetDialogMainWindow". Where Keeper is null, Reason holds the justification, usually one of the
 * shared reason texts. A name can occur under two targets, so a row is told apart by Name and
 * Binary together.
 */
#pragma once
// The program state the list check finds without a keeper of its own name, each with the
// keeper that holds it or the reason it needs none. Names as the list reads them: a
// header's declaration ("SetDefVar", "TDAV_BaseForm::SetFormStyleText"), or a writable
// static as the compiler made it, without parameter lists ("qv::Foo()::cache"), of the
// library or program named (null: of any).

namespace qvtest {

// One row of the table: a piece of state, where it lives, and either its keeper or its reason. It
// is an aggregate of plain C strings, so a row can be written as a brace list inside a constexpr
// array.
struct TStateEntry {
  // Spelled exactly as the list prints it, with no parameter lists. For example, a function's
  // static local reads "qv::PrefaultBytes()::page", and a template keeps its empty brackets, as in
  // "qv::frame_context::Empty<>()::empty".
  const char* Name;
  // Needed where names collide. "qv::(anonymous namespace)::Limits()::limits" appears once for
  // qvserverfiles (kept by SetServerDownloadLimits) and once for qvshell (kept by
  // TfrmLivelli::SetFtpLimits). Only three rows leave it null and so match in any target:
  // SetDefVar, QueuedCallMutex()::m and Empty<>()::empty.
  const char* Binary;  // the target that holds the static; null for any
  // Written as the keeper registered it, which may be qualified by class, as in
  // "TfrmCliMax::SetClock". One keeper can cover several statics: SetTraceTarget covers gTraceFile
  // and gTraceDir, SetReportSink covers gSink and gCarrier, and SetWindowKeySources covers
  // KeyClock and KeyRandom.
  const char* Keeper;  // the keeper that puts it back, or null
  // In every row exactly one of Keeper and Reason is non-null, so a new row must set one and leave
  // the other null.
  const char* Reason;  // why it needs none, where Keeper is null
};

namespace reason {
// The shared reason texts, so that rows of the same kind give the same wording. A row whose case
// fits none of them spells out its own reason in place.
inline constexpr const char* Constant = "a constant: made at its first use, only read after";
inline constexpr const char* Lock = "a lock, free whenever no call holds it";
inline constexpr const char* Once = "a library's one-time start-up";
// Used for the id and name counters, such as nextToken and WriteBeside()::counter, whose values a
// test never needs back.
inline constexpr const char* Unique = "a counter that only keeps ids or names apart";
inline constexpr const char* Service = "a service object without state, made at its first use";
}  // namespace reason

// Marked inline so that every test program including this header shares one definition, and
// constexpr so that it is a compile-time array sized by its rows. The section comments group the
// rows by the part of the program that holds the state. Reasons written out for two related
// statics, such as cachedSecs and cachedBase, are repeated word for word in each row.
inline constexpr TStateEntry ProgramState[] = {
    // ---- declared in headers ----
    {"SetDefVar", nullptr, nullptr, "sets the start-up globals, each kept under its own name"},
    {"SetConnectionState", nullptr, nullptr, "a report handed to the sink (SetReportSink); keeps nothing"},
    {"TDAV_BaseForm::SetFormStyleText", nullptr, "SDIMode", nullptr},
    {"InstallTraceFailureBox", nullptr, "SetTraceFailureHandler", nullptr},

    // ---- the engine and its host ----
    {"qv::PrefaultBytes()::page", "qvengine", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::BarFields", "qvenginehost", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::TickFields", "qvenginehost", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::ExportA", "qvenginehost", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::ExportB", "qvenginehost", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::ExportD", "qvenginehost", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::ExportIsto", "qvenginehost", nullptr, reason::Constant},
    {"qv::CoreEngineServices()::clock", "qvenginehost", nullptr, reason::Service},
    {"qv::CoreEngineServices()::trace", "qvenginehost", nullptr, reason::Service},

    // ---- the core ----
    {"qv::QueuedCallMutex()::m", nullptr, nullptr, reason::Lock},
    {"qv::(anonymous namespace)::gTraceMutex", "qvcore", nullptr, reason::Lock},
    {"qv::(anonymous namespace)::gHandlerMutex", "qvcore", nullptr, reason::Lock},
    {"qv::(anonymous namespace)::gIniMutex", "qvcore", nullptr, reason::Lock},
    {"qv::(anonymous namespace)::gSinkMutex", "qvcore", nullptr, reason::Lock},
    {"qv::db::InitClientLibrary()::once", "qvcore", nullptr, reason::Once},
    {"qv::net::(anonymous namespace)::GlobalInit()::once", "qvcore", nullptr, reason::Once},
    {"qv::net::Redacted()::userInfo", "qvcore", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::TwsCloseTitles", "qvcore", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::NextReaderId()::next", "qvcore", nullptr, reason::Unique},
    {"qv::(anonymous namespace)::nextToken", "qvcore", nullptr, reason::Unique},
    {"qv::(anonymous namespace)::WriteBeside()::counter", "qvcore", nullptr, reason::Unique},
    {"qv::SystemSourceClock()::clock", "qvcore", nullptr, reason::Service},
    {"qv::SubscriptionsReset()::notice", "qvcore", nullptr,
     "the object that signals a reset of the subscriptions; it holds nothing"},
    {"qv::(anonymous namespace)::TSystemSourceClock::Now()::cachedSecs", "qvcore", nullptr,
     "a thread's cache of the wall clock's current second, refreshed by the clock"},
    {"qv::(anonymous namespace)::TSystemSourceClock::Now()::cachedBase", "qvcore", nullptr,
     "a thread's cache of the wall clock's current second, refreshed by the clock"},
    {"qv::(anonymous namespace)::activeWalks", "qvcore", nullptr,
     "counts the dispatch walks under way: 0 again when the walk's call returns"},
    {"qv::(anonymous namespace)::retired", "qvcore", nullptr,
     "subscriber lists replaced during a dispatch walk, freed at the next change outside one"},
    {"qv::(anonymous namespace)::Pool()::pool", "qvcore", nullptr,
     "the background threads, for the program's life; a job ends with the caller that waits for it"},
    {"qv::ReaderThreads::Instance()::instance", "qvcore", nullptr,
     "the history readers' registry; a frame cancels and joins its readers at its end"},
    {"qv::TwsStarter()::starter", "qvcore", nullptr,
     "the program's workstation starter, a child of the application object; what it starts from "
     "(the workstation's settings) is kept under its own names"},
    {"qv::(anonymous namespace)::codeIndex", "qvcore", "SymbolMaster", nullptr},
    {"qv::(anonymous namespace)::indexed", "qvcore", "SymbolMaster", nullptr},
    {"qv::(anonymous namespace)::Desktop()::desktop", "qvcore", "SetDesktopWindows", nullptr},
    {"qv::(anonymous namespace)::StepTraces()::traces", "qvcore", "TradeStepTraces", nullptr},
    {"qv::stepmemory::(anonymous namespace)::Memory()::memory", "qvcore", "TradeStepMemory", nullptr},
    {"qv::stepmemory::(anonymous namespace)::Question()::question", "qvcore", "SetStoredTradeQuestion", nullptr},
    {"qv::stepmemory::(anonymous namespace)::FailureHandler()::handler", "qvcore", "SetStepMemoryFailureHandler",
     nullptr},
    {"qv::(anonymous namespace)::TracedFiles()::traced", "qvcore", "TraceFileOnce", nullptr},
    {"qv::(anonymous namespace)::gTraceFile", "qvcore", "SetTraceTarget", nullptr},
    {"qv::(anonymous namespace)::gTraceDir", "qvcore", "SetTraceTarget", nullptr},
    {"qv::(anonymous namespace)::gFailureHandler", "qvcore", "SetTraceFailureHandler", nullptr},
    {"qv::(anonymous namespace)::gSink", "qvcore", "SetReportSink", nullptr},
    {"qv::(anonymous namespace)::gCarrier", "qvcore", "SetReportSink", nullptr},
    {"qv::(anonymous namespace)::ibRequest", "qvcore", "SetIBSymbolRequest", nullptr},
    {"qv::(anonymous namespace)::vtRequest", "qvcore", "SetVisualTraderSymbolRequest", nullptr},
    {"qv::(anonymous namespace)::iwRequest", "qvcore", "SetIWSymbolRequest", nullptr},
    {"qv::(anonymous namespace)::registerStoreHook", "qvcore", "SetRegisterStoreHook", nullptr},

    // ---- the analysis server's files ----
    {"qv::(anonymous namespace)::Limits()::limits", "qvserverfiles", "SetServerDownloadLimits", nullptr},
    {"qv::(anonymous namespace)::Current()::current", "qvserverfiles", nullptr,
     "the lists' fetch of the services that started it, a weak pointer that goes with them"},
    {"qv::(anonymous namespace)::Watchers()::watchers", "qvserverfiles", nullptr,
     "the windows that follow the lists, by weak pointers: one gone is passed over and dropped"},

    // ---- the charts ----
    {"qv::TChartEditor::PointShapes()::shapes", "qvchartkit", nullptr, reason::Constant},
    {"qv::ProgramTraceSink()::sink", "qvchartbase", nullptr, reason::Service},
    {"qv::SystemClock()::clock", "qvchartbase", nullptr, reason::Service},
    {"qv::frame_context::DefaultServices()::services", "qvchartbase", nullptr, reason::Service},
    {"qv::frame_context::Empty<>()::empty", nullptr, nullptr, reason::Constant},
    {"qv::(anonymous namespace)::FrameShellSlot()::shell", "qvchartbase", "InstallFrameShell", nullptr},
    {"qv::(anonymous namespace)::LoadEndHook()::hook", "qvchartbase", "SetLoadEndHook", nullptr},
    {"qv::(anonymous namespace)::ServicesSlot()::services", "qvchartbase", "InstallEngineServices", nullptr},
    {"qv::(anonymous namespace)::LineChartSlot()::shell", "qvchartline", "InstallLineChartShell", nullptr},
    {"qv::TBarOverlays::AccColorCode()::colours", "qvchartbars", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::DailyBarSlot()::shell", "qvchartbars", "InstallDailyBarShell", nullptr},
    {"qv::(anonymous namespace)::DailyComparisonSlot()::shell", "qvchartbars", "InstallDailyComparisonShell",
     nullptr},
    {"qv::(anonymous namespace)::MarkerLabelName", "qvserverframes", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::LeftOutNoteName", "qvserverframes", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::TextLayer", "qvserverframes", nullptr, reason::Constant},
    {"qv::TfraGAccCumulate8gg::Levels()::none", "qvserverframes", nullptr, reason::Constant},
    {"qv::(anonymous namespace)::Rows", "qvcharts", "OverrideFrameFactories", nullptr},

    // ---- the shell ----
    {"qv::(anonymous namespace)::Clock()::clock", "qvshell", "TfrmCliMax::SetClock", nullptr},
    {"qv::(anonymous namespace)::KeyClock()::clock", "qvshell", "SetWindowKeySources", nullptr},
    {"qv::(anonymous namespace)::KeyRandom()::random", "qvshell", "SetWindowKeySources", nullptr},
    {"qv::(anonymous namespace)::Limits()::limits", "qvshell", "TfrmLivelli::SetFtpLimits", nullptr},
    {"qv::(anonymous namespace)::MainWindowSlot()::main", "qvshell", "SetDialogMainWindow", nullptr},
    {"qv::(anonymous namespace)::Opener()::opener", "qvshell", "SetDocumentOpener", nullptr},
    {"qv::(anonymous namespace)::SaveFaults()::allow", "qvshell", "SetLayoutSaveFaults", nullptr},
    {"qv::(anonymous namespace)::current", "qvshell", "SetProfileOperations", nullptr},
    {"qv::(anonymous namespace)::ownOperations", "qvshell", nullptr,
     "the program's own profile operations, without state; which ones are current is kept"},
    {"qv::(anonymous namespace)::ProgramRandom()::generator", "qvshell", nullptr,
     "the program's random source; a test that needs its numbers installs its own (SetWindowKeySources)"},
    {"qv::(anonymous namespace)::SeenOrder()::next", "qvshell", nullptr,
     "numbers the forms in the order first seen: only the order of the numbers counts"},
    {"qv::(anonymous namespace)::gTraceBox", "qvshell", nullptr,
     "the trace failure's message box while it is open, a weak pointer that goes with the box"},
    {"qv::(anonymous namespace)::gMemoryBox", "qvshell", nullptr,
     "the trade step memory's failure box while it is open, a weak pointer that goes with the box"},
    {"qv::(anonymous namespace)::RefusedBox()::box", "qvshell", nullptr,
     "the refused layout's message box while it is open, a weak pointer that goes with the box"},
    {"qv::TDAV_BaseForm::BringToFront()::pending", "qvshell", nullptr,
     "the newest chart's wait for the desktop's activation, a weak pointer that goes with it"},
    {"qv::TSoundWorker::Finish()::left", "qvshell", nullptr,
     "sounds still loading when a player ended, left to the process's end and never used again"},
};

}  // namespace qvtest
