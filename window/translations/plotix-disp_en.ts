<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>comm_messages</name>
    <message>
        <source>ポートは、すでにオープンされています</source>
        <extracomment>kAlreadyOpen</extracomment>
        <translation>The port is open already</translation>
    </message>
    <message>
        <source>ポートをオープンできませんでした</source>
        <extracomment>kOpenFailed</extracomment>
        <translation>The port could not be opened</translation>
    </message>
    <message>
        <source>送信用スレッドを生成できませんでした</source>
        <extracomment>kTransThreadFailed</extracomment>
        <translation>The transmit thread could not be made</translation>
    </message>
    <message>
        <source>受信用スレッドを生成できませんでした</source>
        <extracomment>kReceiveThreadFailed</extracomment>
        <translation>The receive thread could not be made</translation>
    </message>
    <message>
        <source>通信速度の設定でエラーが発生しました</source>
        <extracomment>kBitRateFailed</extracomment>
        <translation>Setting the bit rate failed</translation>
    </message>
    <message>
        <source>通信ビット数の設定でエラーが発生しました</source>
        <extracomment>kCharSizeFailed</extracomment>
        <translation>Setting the data bits failed</translation>
    </message>
    <message>
        <source>通信パリティチェックの設定でエラーが発生しました</source>
        <extracomment>kParityFailed</extracomment>
        <translation>Setting the parity failed</translation>
    </message>
    <message>
        <source>通信ストップビット数の設定でエラーが発生しました</source>
        <extracomment>kStopBitFailed</extracomment>
        <translation>Setting the stop bits failed</translation>
    </message>
    <message>
        <source>通信フロー制御の設定で失敗しました</source>
        <extracomment>kFlowCtrlFailed</extracomment>
        <translation>Setting the flow control failed</translation>
    </message>
    <message>
        <source>通信タイムアウト時間の設定で失敗しました</source>
        <extracomment>kTimeOutsFailed</extracomment>
        <translation>Setting the time-outs failed</translation>
    </message>
    <message>
        <source>通信用ポートのバッファを準備できませんでした</source>
        <extracomment>kBufLenFailed</extracomment>
        <translation>The port's buffers could not be made ready</translation>
    </message>
</context>
<context>
    <name>settings_texts</name>
    <message>
        <source>通信設定</source>
        <extracomment>DialogCaption</extracomment>
        <translation>Line Settings</translation>
    </message>
    <message>
        <source>通信設定...</source>
        <extracomment>MenuItemCaption</extracomment>
        <translation>Line settings...</translation>
    </message>
    <message>
        <source>ポート</source>
        <extracomment>PortLabel</extracomment>
        <translation>Port</translation>
    </message>
    <message>
        <source>通信速度 (bit/s)</source>
        <extracomment>BitRateLabel</extracomment>
        <translation>Bit rate (bit/s)</translation>
    </message>
    <message>
        <source>データビット</source>
        <extracomment>CharSizeLabel</extracomment>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>パリティ</source>
        <extracomment>ParityLabel</extracomment>
        <translation>Parity</translation>
    </message>
    <message>
        <source>ストップビット</source>
        <extracomment>StopBitsLabel</extracomment>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>フロー制御</source>
        <extracomment>FlowCtrlLabel</extracomment>
        <translation>Flow control</translation>
    </message>
    <message>
        <source>受信開始を待つ時間 (ms)</source>
        <extracomment>FirstByteWaitLabel</extracomment>
        <translation>Wait for the first byte (ms)</translation>
    </message>
    <message>
        <source>受信終了とみなす無通信時間 (ms)</source>
        <extracomment>SilenceLabel</extracomment>
        <translation>Silence that ends a plot (ms)</translation>
    </message>
    <message>
        <source>受信後に表示</source>
        <extracomment>ShowAfterCaptureLabel</extracomment>
        <translation>Display after receiving</translation>
    </message>
    <message>
        <source>GPIB adapter</source>
        <extracomment>AdapterLabel</extracomment>
        <translation>GPIB adapter</translation>
    </message>
    <message>
        <source>GPIB address</source>
        <extracomment>GpibAddressLabel</extracomment>
        <translation>GPIB address</translation>
    </message>
    <message>
        <source>Listen only (talk-only instruments)</source>
        <extracomment>ListenOnlyLabel</extracomment>
        <translation>Listen only (talk-only instruments)</translation>
    </message>
    <message>
        <source>None (serial line)</source>
        <extracomment>AdapterChoices[0]</extracomment>
        <translation>None (serial line)</translation>
    </message>
    <message>
        <source>Prologix / AR488</source>
        <extracomment>AdapterChoices[1]</extracomment>
        <translation>Prologix / AR488</translation>
    </message>
    <message>
        <source>OK</source>
        <extracomment>OkCaption</extracomment>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <extracomment>CancelCaption</extracomment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>なし</source>
        <extracomment>ParityChoices[0]</extracomment>
        <translation>None</translation>
    </message>
    <message>
        <source>奇数</source>
        <extracomment>ParityChoices[1]</extracomment>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶数</source>
        <extracomment>ParityChoices[2]</extracomment>
        <translation>Even</translation>
    </message>
    <message>
        <source>RTS/CTS</source>
        <extracomment>FlowCtrlChoices[0]</extracomment>
        <translation>RTS/CTS</translation>
    </message>
    <message>
        <source>DTR/DSR</source>
        <extracomment>FlowCtrlChoices[1]</extracomment>
        <translation>DTR/DSR</translation>
    </message>
    <message>
        <source>XON/XOFF</source>
        <extracomment>FlowCtrlChoices[2]</extracomment>
        <translation>XON/XOFF</translation>
    </message>
    <message>
        <source>半二重 (RTS High)</source>
        <extracomment>FlowCtrlChoices[3]</extracomment>
        <translation>Half duplex (RTS high)</translation>
    </message>
    <message>
        <source>半二重 (RTS Low)</source>
        <extracomment>FlowCtrlChoices[4]</extracomment>
        <translation>Half duplex (RTS low)</translation>
    </message>
    <message>
        <source>ポートは COM1 から COM256 か、/ で始まるデバイスのパスです: &quot;%1&quot;</source>
        <extracomment>BadPort</extracomment>
        <translation>The port is COM1 to COM256 or a device path that starts with /: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>通信速度は 1 から 4000000 までの整数です: &quot;%1&quot;</source>
        <extracomment>BadBitRate</extracomment>
        <translation>The bit rate is a whole number from 1 to 4000000: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>データビットは 7 か 8 です: &quot;%1&quot;</source>
        <extracomment>BadCharSize</extracomment>
        <translation>The data bits are 7 or 8: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>パリティは None, Odd, Even のどれかです: &quot;%1&quot;</source>
        <extracomment>BadParity</extracomment>
        <translation>The parity is None, Odd or Even: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ストップビットは 1, 1.5, 2 のどれかです: &quot;%1&quot;</source>
        <extracomment>BadStopBits</extracomment>
        <translation>The stop bits are 1, 1.5 or 2: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>フロー制御は RtsCts, DtrDsr, XonXoff, HalfHigh, HalfLow, None のどれかです: &quot;%1&quot;</source>
        <extracomment>BadFlowCtrl</extracomment>
        <translation>The flow control is RtsCts, DtrDsr, XonXoff, HalfHigh, HalfLow or None: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ウィンドウの大きさは 0 から 32767 までの整数です: &quot;%1&quot;</source>
        <extracomment>BadWindowSide</extracomment>
        <translation>The window size is a whole number from 0 to 32767: "%1"</translation>
    </message>
    <message>
        <source>待ち時間は 100 から 3600000 ms までの整数です: &quot;%1&quot;</source>
        <extracomment>BadWait</extracomment>
        <translation>A wait is a whole number of ms from 100 to 3600000: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>描画方式は plotix, standard, auto のどれかです: &quot;%1&quot;</source>
        <extracomment>BadDialect</extracomment>
        <translation>The dialect is plotix, standard or auto: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>The adapter is none or prologix: &quot;%1&quot;</source>
        <extracomment>BadAdapter</extracomment>
        <translation>The adapter is none or prologix: "%1"</translation>
    </message>
    <message>
        <source>The GPIB address is a whole number from 0 to 30: &quot;%1&quot;</source>
        <extracomment>BadGpibAddress</extracomment>
        <translation>The GPIB address is a whole number from 0 to 30: "%1"</translation>
    </message>
    <message>
        <source>The language is auto, ja or en: &quot;%1&quot;</source>
        <extracomment>BadLanguage</extracomment>
        <translation>The language is auto, ja or en: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>true か false です: &quot;%1&quot;</source>
        <extracomment>BadSwitch</extracomment>
        <translation>This is true or false: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&quot;キー=値&quot; の形ではありません: &quot;%1&quot;</source>
        <extracomment>NotKeyValue</extracomment>
        <translation>Not of the form &quot;key=value&quot;: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 が二度あります</source>
        <extracomment>KeyTwice</extracomment>
        <translation>%1 is given twice</translation>
    </message>
    <message>
        <source>%1 行目: %2</source>
        <extracomment>AtLine</extracomment>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>設定ファイル %1 を使えません。既定の設定で受信します。
%2</source>
        <extracomment>LoadProblem</extracomment>
        <translation>The settings file %1 cannot be used. Plots are received with the default settings.
%2</translation>
    </message>
    <message>
        <source>読めません (%1)</source>
        <extracomment>Unreadable</extracomment>
        <translation>It cannot be read (%1)</translation>
    </message>
    <message>
        <source>設定ファイル %1 を保存できません: %2</source>
        <extracomment>SaveFailed</extracomment>
        <translation>The settings file %1 cannot be saved: %2</translation>
    </message>
    <message>
        <source>設定ファイル %1 は読めなかったので、保存するとその内容はこの設定で置き換えられます。保存しますか?</source>
        <extracomment>ReplaceUnreadable</extracomment>
        <translation>The settings file %1 could not be read, so saving replaces what it holds with these settings. Save?</translation>
    </message>
    <message>
        <source>%1: デバイスがありません（抜かれたか、このポートはありません）</source>
        <extracomment>DeviceMissing</extracomment>
        <translation>%1: there is no such device (it was unplugged, or this port does not exist)</translation>
    </message>
    <message>
        <source>%1: リンクの先 %2 がありません（抜かれたか、リンクが古くなっています）</source>
        <extracomment>LinkTargetMissing</extracomment>
        <translation>%1: the link's target %2 is missing (it was unplugged, or the link is out of date)</translation>
    </message>
    <message>
        <source>%1: 使う権限がありません（グループ %2 のメンバーではありません。sudo usermod -aG %2 $USER のあと、ログインし直してください）</source>
        <extracomment>NoPermission</extracomment>
        <translation>%1: no permission to use it (you are not a member of the group %2; run sudo usermod -aG %2 $USER, then log in again)</translation>
    </message>
    <message>
        <source>%1: 使う権限がありません（グループ %2 には登録されていますが、ログインし直すまで有効になりません）</source>
        <extracomment>NoPermissionUntilLogin</extracomment>
        <translation>%1: no permission to use it (you are in the group %2, but that holds only once you log in again)</translation>
    </message>
    <message>
        <source>%1: 使う権限がありません</source>
        <extracomment>NoPermissionPlain</extracomment>
        <translation>%1: no permission to use it</translation>
    </message>
    <message>
        <source>%1: ほかのプログラムが使用中です</source>
        <extracomment>DeviceBusy</extracomment>
        <translation>%1: another program is using it</translation>
    </message>
    <message>
        <source>%1 is not a serial device</source>
        <extracomment>NotSerialDevice</extracomment>
        <translation>%1 is not a serial device</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <extracomment>DeviceIsFolder</extracomment>
        <translation>%1 is a folder</translation>
    </message>
    <message>
        <source>%1: ドライバが設定を受け付けませんでした（%2）</source>
        <extracomment>SettingRefused</extracomment>
        <translation>%1: the driver refused a setting (%2)</translation>
    </message>
    <message>
        <source>通信速度 %1 bit/s</source>
        <extracomment>RefusedBitRate</extracomment>
        <translation>bit rate %1 bit/s</translation>
    </message>
    <message>
        <source>データビット %1</source>
        <extracomment>RefusedCharSize</extracomment>
        <translation>data bits %1</translation>
    </message>
    <message>
        <source>パリティ %1</source>
        <extracomment>RefusedParity</extracomment>
        <translation>parity %1</translation>
    </message>
    <message>
        <source>ストップビット %1</source>
        <extracomment>RefusedStopBits</extracomment>
        <translation>stop bits %1</translation>
    </message>
    <message>
        <source>フロー制御 %1</source>
        <extracomment>RefusedFlowCtrl</extracomment>
        <translation>flow control %1</translation>
    </message>
    <message>
        <source>タイムアウト</source>
        <extracomment>RefusedTimeOuts</extracomment>
        <translation>time-outs</translation>
    </message>
    <message>
        <source>バッファの大きさ</source>
        <extracomment>RefusedBuffers</extracomment>
        <translation>buffer sizes</translation>
    </message>
    <message>
        <source>HP-GL|*.hpg;*.hpgl;*.plt|すべてのファイル|*.*</source>
        <extracomment>MoreHpglFilters</extracomment>
        <translation>HP-GL|*.hpg;*.hpgl;*.plt|All files|*.*</translation>
    </message>
</context>
<context>
    <name>display_texts</name>
    <message>
        <source>描画方式</source>
        <extracomment>DialectDialogCaption</extracomment>
        <translation>HP-GL Dialect</translation>
    </message>
    <message>
        <source>描画方式...</source>
        <extracomment>DialectItemCaption</extracomment>
        <translation>HP-GL dialect...</translation>
    </message>
    <message>
        <source>本機 (PLOTIX)</source>
        <extracomment>DialectChoices[0]</extracomment>
        <translation>The instrument's own (PLOTIX)</translation>
    </message>
    <message>
        <source>標準 HP-GL</source>
        <extracomment>DialectChoices[1]</extracomment>
        <translation>Standard HP-GL</translation>
    </message>
    <message>
        <source>自動判別</source>
        <extracomment>DialectChoices[2]</extracomment>
        <translation>Tell apart by each file</translation>
    </message>
    <message>
        <source>このファイルは標準 HP-GL のようです。ほかの測定器やプロット用のプログラムが
書く形式です。このようなファイルを標準 HP-GL で描画しますか?</source>
        <extracomment>StandardFileQuestion</extracomment>
        <translation>The file looks like standard HP-GL, as other instruments and plotting programs
write it. Draw such files in the standard dialect?</translation>
    </message>
    <message>
        <source>標準 HP-GL (自動判別)</source>
        <extracomment>StandardFileAnswerStandard</extracomment>
        <translation>Standard HP-GL (auto)</translation>
    </message>
    <message>
        <source>本機の方式 (PLOTIX)</source>
        <extracomment>StandardFileAnswerPlotix</extracomment>
        <translation>The instrument's dialect (PLOTIX)</translation>
    </message>
    <message>
        <source>標準 HP-GL のファイルかもしれません。「描画方式...」(Ctrl+D) で「標準 HP-GL」を選ぶと描画できます。</source>
        <extracomment>MayBeStandard</extracomment>
        <translation>The file may be standard HP-GL: choose "Standard HP-GL" in "Dialect..." (Ctrl+D) to draw it so.</translation>
    </message>
    <message>
        <source>全体表示</source>
        <extracomment>FitItemCaption</extracomment>
        <translation>Fit to window</translation>
    </message>
    <message>
        <source>画像を保存…</source>
        <extracomment>SaveItemCaption</extracomment>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>PNG 画像|*.png|SVG 画像|*.svg|PDF 文書|*.pdf</source>
        <extracomment>SaveFilter</extracomment>
        <translation>PNG picture|*.png|SVG picture|*.svg|PDF document|*.pdf</translation>
    </message>
    <message>
        <source>保存する画像がありません。先に「データ表示」でファイルを表示してください。</source>
        <extracomment>NothingToSave</extracomment>
        <translation>There is no picture to save. Display a file with “Display” first.</translation>
    </message>
    <message>
        <source>画像の形式は拡張子で決まります: .png, .svg, .pdf のどれかにしてください: %1</source>
        <extracomment>UnknownPictureFormat</extracomment>
        <translation>The picture's format follows its extension: use .png, .svg or .pdf: %1</translation>
    </message>
    <message>
        <source>%1 の画像を作れません。</source>
        <extracomment>CannotMakePicture</extracomment>
        <translation>The picture of %1 cannot be made.</translation>
    </message>
    <message>
        <source>画像を %1 に保存できません: %2</source>
        <extracomment>CannotSavePicture</extracomment>
        <translation>The picture cannot be saved to %1: %2</translation>
    </message>
    <message>
        <source>%1 ページあるので、2 ページ目からは別のファイルに保存しました:</source>
        <extracomment>LaterPagesSaved</extracomment>
        <translation>The plot has %1 pages; the second and later pages were saved to files of their own:</translation>
    </message>
    <message>
        <source>次のファイルは既にあります。置き換えますか?</source>
        <extracomment>ReplaceExistingFiles</extracomment>
        <translation>These files exist already. Replace them?</translation>
    </message>
    <message>
        <source>ほか %1 個</source>
        <extracomment>MoreNames</extracomment>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>このファイルには %1 ページあります。描画するのは最初の %2 ページまでです。</source>
        <extracomment>PagesLeftOut</extracomment>
        <translation>The file has %1 pages; only the first %2 are drawn.</translation>
    </message>
    <message>
        <source>実寸では一辺 5.08 m (14,400 pt) を超え、PDF や SVG のビューアーで開けないページは、縮小して保存しました:</source>
        <extracomment>PagesScaledDown</extracomment>
        <translation>Pages larger than 5.08 m (14,400 pt) a side at real size, which PDF and SVG viewers cannot open, were saved scaled down:</translation>
    </message>
    <message>
        <source>%1 ページ目 (1:%2)</source>
        <extracomment>PageScale</extracomment>
        <translation>page %1 (1:%2)</translation>
    </message>
    <message>
        <source>拡大</source>
        <extracomment>ZoomInItemCaption</extracomment>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>縮小</source>
        <extracomment>ZoomOutItemCaption</extracomment>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>ページ全体</source>
        <extracomment>WholePageItemCaption</extracomment>
        <translation>Whole page</translation>
    </message>
    <message>
        <source>実寸</source>
        <extracomment>RealSizeItemCaption</extracomment>
        <translation>Real size</translation>
    </message>
    <message>
        <source>次のページ</source>
        <extracomment>NextPageItemCaption</extracomment>
        <translation>Next page</translation>
    </message>
    <message>
        <source>前のページ</source>
        <extracomment>PreviousPageItemCaption</extracomment>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>最初のページ</source>
        <extracomment>FirstPageItemCaption</extracomment>
        <translation>First page</translation>
    </message>
    <message>
        <source>最後のページ</source>
        <extracomment>LastPageItemCaption</extracomment>
        <translation>Last page</translation>
    </message>
    <message>
        <source>前のプロット</source>
        <extracomment>BackItemCaption</extracomment>
        <translation>Previous plot</translation>
    </message>
    <message>
        <source>次のプロット</source>
        <extracomment>ForwardItemCaption</extracomment>
        <translation>Next plot</translation>
    </message>
    <message>
        <source>重ねて表示…</source>
        <extracomment>OverlayItemCaption</extracomment>
        <translation>Overlay…</translation>
    </message>
    <message>
        <source>%1  %2 / %3</source>
        <extracomment>PageOfPages</extracomment>
        <translation>%1  %2 / %3</translation>
    </message>
    <message>
        <source>重ねて表示できるのは標準 HP-GL のファイルです: %1</source>
        <extracomment>OverlayNeedsStandard</extracomment>
        <translation>Only standard HP-GL files can be overlaid: %1</translation>
    </message>
</context>
<context>
    <name>texts</name>
    <message>
        <source>データ表示</source>
        <extracomment>DisplayCaption</extracomment>
        <translation>Display</translation>
    </message>
    <message>
        <source>データ受信</source>
        <extracomment>ReceiveCaption</extracomment>
        <translation>Receive</translation>
    </message>
    <message>
        <source>印刷</source>
        <extracomment>PrintCaption</extracomment>
        <translation>Print</translation>
    </message>
    <message>
        <source>画面消去</source>
        <extracomment>ClearCaption</extracomment>
        <translation>Clear</translation>
    </message>
    <message>
        <source>描画中</source>
        <extracomment>DrawingCaption</extracomment>
        <translation>Drawing</translation>
    </message>
    <message>
        <source>受信待ち</source>
        <extracomment>WaitingCaption</extracomment>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>受信中</source>
        <extracomment>ReceivingCaption</extracomment>
        <translation>Receiving</translation>
    </message>
    <message>
        <source>HPGLファイル|*.HPG</source>
        <extracomment>HpglFilter</extracomment>
        <translation>HPGL files|*.HPG</translation>
    </message>
    <message>
        <source>連続受信</source>
        <extracomment>ListenItemCaption</extracomment>
        <translation>Listen</translation>
    </message>
    <message>
        <source>連続受信中</source>
        <extracomment>ListeningCaption</extracomment>
        <translation>Listening</translation>
    </message>
    <message>
        <source>%1  (保存 %2 件)</source>
        <extracomment>PlotsStored</extracomment>
        <translation>%1  (%2 stored)</translation>
    </message>
    <message>
        <source>%1  (保存 %2 件、応答破棄 %3 件)</source>
        <extracomment>PlotsStoredAnswersDropped</extracomment>
        <translation>%1  (%2 stored, %3 answers dropped)</translation>
    </message>
    <message>
        <source>The device went away during the capture.</source>
        <extracomment>DeviceGone</extracomment>
        <translation>The device went away during the capture.</translation>
    </message>
    <message>
        <source>Nothing was received; no file was kept.</source>
        <extracomment>NothingStored</extracomment>
        <translation>Nothing was received; no file was kept.</translation>
    </message>
    <message>
        <source>%1 byte was stored in %2.</source>
        <extracomment>ByteStoredIn</extracomment>
        <translation>%1 byte was stored in %2.</translation>
    </message>
    <message>
        <source>%1 bytes were stored in %2.</source>
        <extracomment>BytesStoredIn</extracomment>
        <translation>%1 bytes were stored in %2.</translation>
    </message>
    <message>
        <source>No GPIB adapter answered on port &quot;%1&quot;: check the port and that a Prologix-compatible adapter (or an AR488) is plugged in, or choose no adapter for a serial line.</source>
        <extracomment>NoGpibAdapter</extracomment>
        <translation>No GPIB adapter answered on port "%1": check the port and that a Prologix-compatible adapter (or an AR488) is plugged in, or choose no adapter for a serial line.</translation>
    </message>
    <message>
        <source>Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:</source>
        <extracomment>NoHpglFileDropped</extracomment>
        <translation>Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:</translation>
    </message>
    <message>
        <source>(%1 more)</source>
        <extracomment>MoreFilesDropped</extracomment>
        <translation>(%1 more)</translation>
    </message>
    <message>
        <source>Captures are stored in %1, which is %2 on this computer, but that folder could not be made (%3). Set PLOTIX_PREFIX to a folder you may write to</source>
        <extracomment>CaptureFolderNotMade</extracomment>
        <translation>Captures are stored in %1, which is %2 on this computer, but that folder could not be made (%3). Set PLOTIX_PREFIX to a folder you may write to</translation>
    </message>
    <message>
        <source>言語 (Language)...</source>
        <extracomment>LanguageItemCaption</extracomment>
        <translation>Language...</translation>
    </message>
    <message>
        <source>言語</source>
        <extracomment>LanguageDialogCaption</extracomment>
        <translation>Language</translation>
    </message>
    <message>
        <source>システムの言語</source>
        <extracomment>LanguageChoices[0]</extracomment>
        <translation>The system's language</translation>
    </message>
    <message>
        <source>日本語</source>
        <extracomment>LanguageChoices[1]</extracomment>
        <translation>日本語</translation>
    </message>
    <message>
        <source>English</source>
        <extracomment>LanguageChoices[2]</extracomment>
        <translation>English</translation>
    </message>
</context>
</TS>
