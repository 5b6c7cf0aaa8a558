/*
 * Translates interface strings to Chinese and fills named placeholders in braces. ZH_TRANSLATIONS
 * maps each English source string to its Chinese text. translate picks either the table's text or
 * the English original, then replaces each {name} found in the given values in a single
 * left-to-right pass.
 */
#include "core/i18n.h"

namespace tracknook {

// Keys must equal the English text passed to translate exactly, including case, punctuation such
// as "…" against "...", and line breaks. A key differing by one character falls back to English.
// Each translation keeps the placeholder names of its key, so the same values fill both languages.
const QHash<QString, QString> ZH_TRANSLATIONS = {
    {QStringLiteral("Your Sessions Manager"), QStringLiteral("你的音乐工程管理器")},
    {QStringLiteral("Search"), QStringLiteral("搜索")},
    {QStringLiteral("All"), QStringLiteral("全部")},
    {QStringLiteral("Favorites Only"), QStringLiteral("仅显示收藏")},
    {QStringLiteral("Export CSV"), QStringLiteral("导出 CSV")},
    {QStringLiteral("Settings"), QStringLiteral("设置")},
    {QStringLiteral("Database Location"), QStringLiteral("数据库默认路径")},
    {QStringLiteral("Choose…"), QStringLiteral("选择…")},
    {QStringLiteral("Quick Selector"), QStringLiteral("快捷选择类别")},
    {QStringLiteral("Show beside Search"), QStringLiteral("显示在搜索框旁")},
    {QStringLiteral("Custom Labels"), QStringLiteral("自定义标签")},
    {QStringLiteral("Enter one label per line. The order is used in menus."),
     QStringLiteral("每行输入一个标签，菜单将按此顺序显示。")},
    {QStringLiteral("Restore Defaults"), QStringLiteral("恢复默认")},
    {QStringLiteral("Add"), QStringLiteral("添加")},
    {QStringLiteral("Remove"), QStringLiteral("删除")},
    {QStringLiteral("Move Up"), QStringLiteral("上移")},
    {QStringLiteral("Move Down"), QStringLiteral("下移")},
    {QStringLiteral("Add Custom Label"), QStringLiteral("添加自定义标签")},
    {QStringLiteral("Custom labels appear exactly as entered in every language."),
     QStringLiteral("自定义标签会在所有语言界面中按输入原样显示。")},
    {QStringLiteral("Label"), QStringLiteral("标签")},
    {QStringLiteral("Label Already Exists"), QStringLiteral("标签已存在")},
    {QStringLiteral("That label is already in the list."), QStringLiteral("该标签已经在列表中。")},
    {QStringLiteral(
         "Built-in labels follow the app language. Custom labels appear exactly as entered."),
     QStringLiteral("内置标签会跟随应用语言翻译；自定义标签会按输入原样显示。")},
    {QStringLiteral("Manage Folders"), QStringLiteral("管理文件夹")},
    {QStringLiteral("Sync"), QStringLiteral("同步")},
    {QStringLiteral("Syncing..."), QStringLiteral("同步中...")},
    {QStringLiteral("Closing..."), QStringLiteral("关闭中...")},
    {QStringLiteral("Analyze Audio"), QStringLiteral("分析音频")},
    {QStringLiteral("Analyzing {current}/{total}..."),
     QStringLiteral("正在分析 {current}/{total}...")},
    {QStringLiteral("{total} Projects"), QStringLiteral("共 {total} 个工程")},
    {QStringLiteral("{shown} shown · {total} total"),
     QStringLiteral("显示 {shown} 个 · 共 {total} 个")},
    {QStringLiteral("Name"), QStringLiteral("名称")},
    {QStringLiteral("Folder"), QStringLiteral("文件夹")},
    {QStringLiteral("Year"), QStringLiteral("年份")},
    {QStringLiteral("Status"), QStringLiteral("状态")},
    {QStringLiteral("Context"), QStringLiteral("情境")},
    {QStringLiteral("Modified"), QStringLiteral("修改时间")},
    {QStringLiteral("Manage Target Folders"), QStringLiteral("管理扫描文件夹")},
    {QStringLiteral("+ Add Folder"), QStringLiteral("+ 添加文件夹")},
    {QStringLiteral("- Remove Selected"), QStringLiteral("- 移除所选")},
    {QStringLiteral("Select Folder to Monitor"), QStringLiteral("选择要扫描的文件夹")},
    {QStringLiteral("Project Notes"), QStringLiteral("工程备注")},
    {QStringLiteral("No notes yet."), QStringLiteral("暂无备注。")},
    {QStringLiteral("Close"), QStringLiteral("关闭")},
    {QStringLiteral("Edit"), QStringLiteral("编辑")},
    {QStringLiteral("Cancel"), QStringLiteral("取消")},
    {QStringLiteral("Save"), QStringLiteral("保存")},
    {QStringLiteral("Set Status"), QStringLiteral("设置状态")},
    {QStringLiteral("Set Context"), QStringLiteral("设置情境")},
    {QStringLiteral("Add to Favorites"), QStringLiteral("添加到收藏")},
    {QStringLiteral("Remove from Favorites"), QStringLiteral("取消收藏")},
    {QStringLiteral("Show Notes"), QStringLiteral("查看备注")},
    {QStringLiteral("Reveal in Finder"), QStringLiteral("在 Finder 中显示")},
    {QStringLiteral("Reveal in Explorer"), QStringLiteral("在文件资源管理器中显示")},
    {QStringLiteral("Go to Parent Folder"), QStringLiteral("打开上级文件夹")},
    {QStringLiteral("Analyze Audio (Force)"), QStringLiteral("强制分析音频")},
    {QStringLiteral("Restore Before Last Analysis"), QStringLiteral("恢复到上次分析前")},
    {QStringLiteral("Clear Analysis Result"), QStringLiteral("清除分析结果")},
    {QStringLiteral("Clear selected analysis results?"),
     QStringLiteral("清除所选工程的分析结果？")},
    {QStringLiteral("This resets BPM and Key to '-' and removes the detected audio reference."),
     QStringLiteral("这会将 BPM 和 Key 恢复为“-”，并清除检测到的音频文件记录。")},
    {QStringLiteral("No analysis history was found. Use Clear Analysis Result for results created "
                    "before V0.5.0."),
     QStringLiteral("没有找到分析历史。V0.5.0 之前产生的结果请使用“清除分析结果”。")},
    {QStringLiteral("Open Project"), QStringLiteral("打开工程")},
    {QStringLiteral("×2"), QStringLiteral("×2（倍速）")},
    {QStringLiteral("÷2"), QStringLiteral("÷2（半速）")},
    {QStringLiteral("×3/2"), QStringLiteral("×3/2（1.5 倍速）")},
    {QStringLiteral("×2/3"), QStringLiteral("×2/3（2/3 速）")},
    {QStringLiteral("Enter BPM"), QStringLiteral("输入 BPM")},
    {QStringLiteral("BPM"), QStringLiteral("BPM")},
    {QStringLiteral("Restore Detected"), QStringLiteral("恢复自动检测")},
    {QStringLiteral("Restore Detected ({bpm})"), QStringLiteral("恢复自动检测（{bpm}）")},
    {QStringLiteral("Select Database Save Location"), QStringLiteral("选择数据库保存位置")},
    {QStringLiteral("Save database to this location?\n{path}"),
     QStringLiteral("将数据库保存到这个位置？\n{path}")},
    {QStringLiteral("Export CSV File"), QStringLiteral("导出 CSV 文件")},
    {QStringLiteral("CSV Files (*.csv)"), QStringLiteral("CSV 文件 (*.csv)")},
    {QStringLiteral("Success"), QStringLiteral("成功")},
    {QStringLiteral("Data exported to {filepath}"), QStringLiteral("数据已导出到 {filepath}")},
    {QStringLiteral("Error"), QStringLiteral("错误")},
    {QStringLiteral("Switch to Chinese"), QStringLiteral("切换为中文")},
    {QStringLiteral("Switch to English"), QStringLiteral("切换为英文")},
    {QStringLiteral("Check for Updates"), QStringLiteral("检查更新")},
    {QStringLiteral("Update Available: V{version}"), QStringLiteral("发现新版本：V{version}")},
    {QStringLiteral("Up to Date"), QStringLiteral("已是最新版本")},
    {QStringLiteral("No update version is currently available."),
     QStringLiteral("当前没有更新版本。")},
    {QStringLiteral("About"), QStringLiteral("关于")},
    {QStringLiteral("About TrackNook"), QStringLiteral("关于 TrackNook")},
    {QStringLiteral("Tested: {tested}\nBeta: {beta}\n\nBeta formats support core project "
                    "management. Audio analysis only uses clearly matched exports."),
     QStringLiteral("已测试：{tested}\nBeta：{beta}\n\nBeta "
                    "格式支持核心工程管理。音频分析只使用明确匹配的导出文件。")},
    {QStringLiteral("Discover Quillory"), QStringLiteral("了解 Quillory")},
    {QStringLiteral("Discover Tonelark"), QStringLiteral("了解 Tonelark")},
    {QStringLiteral("Could not open the Quillory page."),
     QStringLiteral("无法打开 Quillory 页面。")},
    {QStringLiteral("Could not open the Tonelark page."),
     QStringLiteral("无法打开 Tonelark 页面。")},
    {QStringLiteral("Analysis Complete"), QStringLiteral("分析完成")},
    {QStringLiteral("Analysis Failed"), QStringLiteral("分析失败")},
    {QStringLiteral("Audio analysis stopped because of an error. The projects finished before "
                    "it were saved."),
     QStringLiteral("音频分析因错误而中止，此前已完成的工程均已保存。")},
    {QStringLiteral("The catalogue could not be read. It may be busy or damaged; nothing was "
                    "analysed."),
     QStringLiteral("无法读取目录数据库，它可能正被占用或已损坏；未分析任何工程。")},
    {QStringLiteral("Automatic backups: {folder}"), QStringLiteral("自动备份：{folder}")},
    {QStringLiteral("Audio analysis is complete. All available matches were processed."),
     QStringLiteral("音频分析已完成，已有匹配均已处理。")},
    {QStringLiteral(
         "Beta formats use project-named audio or unambiguous files in known export folders."),
     QStringLiteral("Beta 格式会使用与工程同名的音频，或已知导出文件夹中无歧义的文件。")},
    {QStringLiteral("Demo"), QStringLiteral("小样")},
    {QStringLiteral("Creating"), QStringLiteral("创作中")},
    {QStringLiteral("Producing"), QStringLiteral("制作中")},
    {QStringLiteral("Produced"), QStringLiteral("制作完成")},
    {QStringLiteral("Mixing"), QStringLiteral("混音中")},
    {QStringLiteral("Mastering"), QStringLiteral("母带处理中")},
    {QStringLiteral("Release Prep"), QStringLiteral("发行准备")},
    {QStringLiteral("Released"), QStringLiteral("已发行")},
    {QStringLiteral("Archived"), QStringLiteral("已归档")},
    {QStringLiteral("Deleted"), QStringLiteral("已删除")},
    {QStringLiteral("Personal"), QStringLiteral("个人")},
    {QStringLiteral("Client"), QStringLiteral("客户")},
    {QStringLiteral("Collab"), QStringLiteral("合作")},
    {QStringLiteral("Collaboration"), QStringLiteral("合作")},
    {QStringLiteral("Remix"), QStringLiteral("混音改编")},
    {QStringLiteral("Commission"), QStringLiteral("委托")},
    {QStringLiteral("Album/EP"), QStringLiteral("专辑/EP")},
    {QStringLiteral("Other"), QStringLiteral("其他")},
    {QStringLiteral("No projects yet"), QStringLiteral("暂无工程")},
    {QStringLiteral("Add a folder, then Sync."), QStringLiteral("请先添加文件夹，然后同步。")},
    {QStringLiteral("Add Folder"), QStringLiteral("添加文件夹")},
    // Moving the catalogue in the settings dialog.
    {QStringLiteral("The database cannot be moved while a sync or an audio analysis is running. "
                    "Try again when it has finished."),
     QStringLiteral("同步或音频分析正在进行时无法移动数据库。请在完成后再试。")},
    {QStringLiteral("A database already exists at this location:\n{path}\n\nSwitch to it? Your "
                    "label and quick selector changes will not be applied to it."),
     QStringLiteral("这个位置已经有一个数据库：\n{path}"
                    "\n\n要切换到它吗？你对标签和快捷选择类别的修改不会应用到它。")},
    {QStringLiteral("The database could not be moved and stays where it was.\n\n{error}"),
     QStringLiteral("无法移动数据库，数据库仍留在原位置。\n\n{error}")},
    // Row editing on Linux desktops and the guards against losing an edit.
    {QStringLiteral("Show in File Manager"), QStringLiteral("在文件管理器中显示")},
    {QStringLiteral("Discard the unsaved changes to these notes?"),
     QStringLiteral("放弃对这些备注的未保存修改？")},
    {QStringLiteral("Discard"), QStringLiteral("放弃")},
    {QStringLiteral("Keep Editing"), QStringLiteral("继续编辑")},
    {QStringLiteral("The change could not be saved. The catalogue may be busy with a sync or an "
                    "analysis, or the project is no longer in it."),
     QStringLiteral("无法保存更改。数据库可能正忙于同步或分析，或该工程已不在数据库中。")},
    // What a project's contents say when its file cannot be read, or its DAW's format is closed.
    {QStringLiteral("not readable for this DAW"), QStringLiteral("此 DAW 的工程无法读取")},
    {QStringLiteral("could not be read"), QStringLiteral("无法读取")},
    {QStringLiteral("Key"), QStringLiteral("调性")},
    // The update check.
    {QStringLiteral("Update Available"), QStringLiteral("发现新版本")},
    {QStringLiteral("Update Check Failed"), QStringLiteral("检查更新失败")},
    {QStringLiteral("Could not check for updates. Try again later."),
     QStringLiteral("无法检查更新，请稍后再试。")},
    {QStringLiteral("No release notes were provided."), QStringLiteral("此版本没有提供更新说明。")},
    {QStringLiteral("This update is required."), QStringLiteral("此更新为必需更新。")},
    {QStringLiteral("Update Now"), QStringLiteral("立即更新")},
    {QStringLiteral("Later"), QStringLiteral("稍后")},
    {QStringLiteral("Could not open the download page."), QStringLiteral("无法打开下载页面。")},
    {QStringLiteral("TrackNook is up to date (V{version})."),
     QStringLiteral("TrackNook 已是最新版本（V{version}）。")},
    {QStringLiteral("TrackNook V{version} is available.\n\n{notes}"),
     QStringLiteral("TrackNook V{version} 已发布。\n\n{notes}")},
    {QStringLiteral("Language"), QStringLiteral("语言")},
    {QStringLiteral("Interface language"), QStringLiteral("界面语言")},
    // Error boxes: what failed, then why.
    {QStringLiteral("The settings could not be opened."), QStringLiteral("无法打开设置。")},
    {QStringLiteral("The settings could not be saved."), QStringLiteral("无法保存设置。")},
    {QStringLiteral("The quick selector could not be read."),
     QStringLiteral("无法读取快捷选择类别。")},
    {QStringLiteral("The projects could not be exported."), QStringLiteral("无法导出工程。")},
    {QStringLiteral("The database could not be moved and stays where it was."),
     QStringLiteral("无法移动数据库，数据库仍留在原位置。")},
    {QStringLiteral("The catalogue is busy with a sync or an analysis. Try again in a moment."),
     QStringLiteral("数据库正忙于同步或分析，请稍后再试。")},
    {QStringLiteral("The catalogue file cannot be written. Check that its folder is writable."),
     QStringLiteral("无法写入数据库文件。请检查其所在文件夹是否可写。")},
    {QStringLiteral("Permission was denied. Check that the folder is writable."),
     QStringLiteral("没有权限。请检查文件夹是否可写。")},
    {QStringLiteral("The disk is full."), QStringLiteral("磁盘已满。")},
    {QStringLiteral("The catalogue file is damaged."), QStringLiteral("数据库文件已损坏。")},
    {QStringLiteral("The catalogue file could not be opened. Check that its folder exists and is "
                    "reachable."),
     QStringLiteral("无法打开数据库文件。请检查其所在文件夹是否存在且可以访问。")},
    {QStringLiteral("The file could not be read or written. Check that the drive is connected."),
     QStringLiteral("无法读取或写入文件。请检查磁盘是否已连接。")},
    {QStringLiteral("Something went wrong while reading or writing the file."),
     QStringLiteral("读取或写入文件时出错。")},
    // Stopping a batch, its progress and its end notice; what the BPM and Key cells say.
    {QStringLiteral("Stop"), QStringLiteral("停止")},
    {QStringLiteral("Stopping..."), QStringLiteral("正在停止...")},
    {QStringLiteral("Stop the analysis after the current project"),
     QStringLiteral("分析完当前工程后停止")},
    {QStringLiteral("Analysis Stopped"), QStringLiteral("分析已停止")},
    {QStringLiteral("{analysed} of {total} projects analysed."),
     QStringLiteral("已分析 {analysed} 个工程（共 {total} 个）。")},
    {QStringLiteral("{count} had no exported audio. Export a mix beside the project and analyse "
                    "again, or enter the tempo by hand in the BPM column."),
     QStringLiteral("{count} 个工程没有导出的音频。请将混音导出到工程旁边后重新分析，或在 BPM "
                    "列中手动输入速度。")},
    {QStringLiteral("{count} could not be analysed; their names are in the details."),
     QStringLiteral("{count} 个工程无法分析，名单见详细信息。")},
    {QStringLiteral("Stopped before the end: the remaining projects were not analysed."),
     QStringLiteral("已提前停止：其余工程未分析。")},
    {QStringLiteral("Not analysed yet, or no exported audio was found beside the project. Click "
                    "Analyze Audio, or type a value."),
     QStringLiteral("尚未分析，或工程旁边没有找到导出的音频。请点击“分析音频”，或手动输入。")},
    {QStringLiteral("The last analysis of this project failed."),
     QStringLiteral("该工程上次分析失败。")},
    {QStringLiteral("Audio: {file}"), QStringLiteral("音频：{file}")},
    {QStringLiteral("{daw} (Beta): projects are listed; audio analysis uses only clearly "
                    "matched exports."),
     QStringLiteral("{daw}（Beta）：可列出工程；音频分析只使用明确匹配的导出文件。")},
    // Opening a project that is offline or has no program to open it.
    {QStringLiteral("Could Not Open"), QStringLiteral("无法打开")},
    {QStringLiteral("{path} is not available. Its drive may be disconnected, or it was moved or "
                    "deleted; Sync updates the list."),
     QStringLiteral(
         "{path} 当前不可用。它所在的磁盘可能未连接，或已被移动或删除；同步会更新列表。")},
    {QStringLiteral("No program on this computer opens {path}."),
     QStringLiteral("这台电脑上没有可以打开 {path} 的程序。")},
    {QStringLiteral("The file manager could not be opened."),
     QStringLiteral("无法打开文件管理器。")},
    // Manage Folders.
    {QStringLiteral("TrackNook lists the DAW projects found in these folders and their "
                    "subfolders. Sync looks through them again."),
     QStringLiteral("TrackNook 会列出这些文件夹及其子文件夹中的 DAW 工程。同步会重新查找。")},
    {QStringLiteral("Done"), QStringLiteral("完成")},
    {QStringLiteral("Remove Folder"), QStringLiteral("移除文件夹")},
    {QStringLiteral("Remove {path} from the list?"), QStringLiteral("从列表中移除 {path}？")},
    {QStringLiteral("Its projects leave the table. If you add the folder again, they come back "
                    "with their status, notes and tempo."),
     QStringLiteral(
         "其中的工程会从表格中移除。再次添加该文件夹时，它们会连同状态、备注和速度一起恢复。")},
    // Checking typed tempi and keys.
    {QStringLiteral("Enter a tempo from {min} to {max} BPM, or leave it empty."),
     QStringLiteral("请输入 {min} 到 {max} 之间的速度（BPM），或留空。")},
    {QStringLiteral("Choose one of the 24 keys, such as A Min or Eb Maj."),
     QStringLiteral("请从 24 个调中选择一个，例如 A Min 或 Eb Maj。")},
    {QStringLiteral("Details"), QStringLiteral("详情")},
    {QStringLiteral("Show or hide the details of the selected project"),
     QStringLiteral("显示或隐藏所选工程的详情")},
    {QStringLiteral(
         "Search names, folders and notes, or use: plugin:serum  missing:plugins  missing:samples  "
         "missing:any  bpm:120-128  key:\"A Min\"  daw:ableton  version:11"),
     QStringLiteral(
         "搜索名称、文件夹和备注，或使用：plugin:serum  missing:plugins  missing:samples  "
         "missing:any  bpm:120-128  key:\"A Min\"  daw:ableton  version:11")},
    {QStringLiteral("Tempo"), QStringLiteral("速度")},
    {QStringLiteral("Time Signature"), QStringLiteral("拍号")},
    {QStringLiteral("Length"), QStringLiteral("长度")},
    {QStringLiteral("Audio"), QStringLiteral("音频")},
    {QStringLiteral("Notes"), QStringLiteral("备注")},
    {QStringLiteral("Plugin"), QStringLiteral("插件")},
    {QStringLiteral("Vendor"), QStringLiteral("厂商")},
    {QStringLiteral("Format"), QStringLiteral("格式")},
    {QStringLiteral("State"), QStringLiteral("状态")},
    {QStringLiteral("File"), QStringLiteral("文件")},
    {QStringLiteral("Plugins"), QStringLiteral("插件")},
    {QStringLiteral("Samples"), QStringLiteral("采样")},
    {QStringLiteral("Installed"), QStringLiteral("已安装")},
    {QStringLiteral("Missing"), QStringLiteral("缺失")},
    {QStringLiteral("Unknown"), QStringLiteral("未知")},
    {QStringLiteral("Found"), QStringLiteral("已找到")},
    {QStringLiteral("Not read yet"), QStringLiteral("尚未读取")},
    {QStringLiteral("Plugins are not readable for this DAW."),
     QStringLiteral("无法读取此 DAW 工程中的插件。")},
    {QStringLiteral("No plugins."), QStringLiteral("没有插件。")},
    {QStringLiteral("No samples."), QStringLiteral("没有采样。")},
    {QStringLiteral("The list is cut short."), QStringLiteral("列表已截断。")},
    {QStringLiteral("{bpm} BPM"), QStringLiteral("{bpm} BPM")},
    {QStringLiteral("from the project file"), QStringLiteral("来自工程文件")},
    {QStringLiteral("from the audio"), QStringLiteral("来自音频")},
    {QStringLiteral("typed by you"), QStringLiteral("手动输入")},
    {QStringLiteral("automated"), QStringLiteral("有自动化")},
    {QStringLiteral("{beats} beats"), QStringLiteral("{beats} 拍")},
    {QStringLiteral("Show {file} in the file manager"),
     QStringLiteral("在文件管理器中显示 {file}")},
    {QStringLiteral("No exported audio found"), QStringLiteral("未找到导出的音频")},
    {QStringLiteral("Select a project to see what is inside."),
     QStringLiteral("选择一个工程以查看其内容。")},
    {QStringLiteral("Click to show the projects that use {name}"),
     QStringLiteral("点击显示使用 {name} 的工程")},
    {QStringLiteral("Stored in the project as {path}"), QStringLiteral("工程中记录的路径：{path}")},
    {QStringLiteral("1 plugin"), QStringLiteral("1 个插件")},
    {QStringLiteral("{count} plugins"), QStringLiteral("{count} 个插件")},
    {QStringLiteral("1 sample"), QStringLiteral("1 个采样")},
    {QStringLiteral("{count} samples"), QStringLiteral("{count} 个采样")},
    {QStringLiteral("{plugins} and {samples} missing"), QStringLiteral("缺失{plugins}和{samples}")},
    {QStringLiteral("{what} missing"), QStringLiteral("缺失{what}")},
    {QStringLiteral("Plugin Folders"), QStringLiteral("插件文件夹")},
    {QStringLiteral("Folders with plugins besides the standard ones of this system."),
     QStringLiteral("除本系统标准插件文件夹之外的其他插件文件夹。")},
    {QStringLiteral("Select Plugin Folder"), QStringLiteral("选择插件文件夹")},
};

QString translate(const QString& text, const QString& language, const QVariantMap& values) {
  // Any language other than "zh" returns the English text. Under "zh", a string missing from the
  // table is returned unchanged, because it is also the lookup default.
  const QString chosen = language == u"zh" ? ZH_TRANSLATIONS.value(text, text) : text;
  // With no values, placeholders stay as written: "{total} Projects" comes back with its braces.
  if (values.isEmpty()) return chosen;
  // One pass over the text, so braces inside a substituted value are never read as placeholders.
  QString result;
  // Reserving the template's length is a starting size only; substituted values can make the
  // result longer.
  result.reserve(chosen.size());
  // i marks the first character of chosen not yet copied into result.
  qsizetype i = 0;
  while (i < chosen.size()) {
    const qsizetype open = chosen.indexOf(u'{', i);
    const qsizetype close = open < 0 ? -1 : chosen.indexOf(u'}', open + 1);
    // A missing "{" or an opening brace without a later "}" ends the scan, and the rest is copied
    // verbatim after the loop. For example, "a {b" comes back unchanged.
    if (close < 0) break;
    // The name is the text between the braces. "{}" gives an empty name, which is looked up like
    // any other.
    const QString name = chosen.mid(open + 1, close - open - 1);
    const auto value = values.constFind(name);
    // The literal text before the brace is copied whether or not the placeholder is filled.
    result += QStringView(chosen).mid(i, open - i);
    // A name containing "{" means another opening brace came before this "}". Only the outer brace
    // is copied, and scanning resumes just after it. With total = 5, "{{total}}" first gets name
    // "{total" and copies "{". It then fills "total" with "5", and the trailing "}" is copied at
    // the end, giving "{5}".
    if (value != values.constEnd() && !name.contains(u'{')) {
      // The value is appended and never scanned again, so a value that itself reads "{total}"
      // stays literal. Numbers come out through QVariant::toString: shown = 3 and total = 10 turn
      // "{shown} shown · {total} total" into "3 shown · 10 total".
      result += value->toString();
      i = close + 1;
    } else {
      // An unknown name keeps its placeholder. Copying only the brace and moving one character on
      // lets the name and its "}" be copied as plain text, so "{x}" without an x value comes back
      // as "{x}".
      result += u'{';
      i = open + 1;
    }
  }
  // This copies whatever follows the last handled placeholder, or the whole template when it has
  // none.
  result += QStringView(chosen).mid(i);
  return result;
}

}  // namespace tracknook
