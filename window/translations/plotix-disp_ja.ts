<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>comm_messages</name>
    <message>
        <source>ポートは、すでにオープンされています</source>
        <extracomment>kAlreadyOpen</extracomment>
        <translation>ポートは、すでにオープンされています</translation>
    </message>
    <message>
        <source>ポートをオープンできませんでした</source>
        <extracomment>kOpenFailed</extracomment>
        <translation>ポートをオープンできませんでした</translation>
    </message>
    <message>
        <source>送信用スレッドを生成できませんでした</source>
        <extracomment>kTransThreadFailed</extracomment>
        <translation>送信用スレッドを生成できませんでした</translation>
    </message>
    <message>
        <source>受信用スレッドを生成できませんでした</source>
        <extracomment>kReceiveThreadFailed</extracomment>
        <translation>受信用スレッドを生成できませんでした</translation>
    </message>
    <message>
        <source>通信速度の設定でエラーが発生しました</source>
        <extracomment>kBitRateFailed</extracomment>
        <translation>通信速度の設定でエラーが発生しました</translation>
    </message>
    <message>
        <source>通信ビット数の設定でエラーが発生しました</source>
        <extracomment>kCharSizeFailed</extracomment>
        <translation>通信ビット数の設定でエラーが発生しました</translation>
    </message>
    <message>
        <source>通信パリティチェックの設定でエラーが発生しました</source>
        <extracomment>kParityFailed</extracomment>
        <translation>通信パリティチェックの設定でエラーが発生しました</translation>
    </message>
    <message>
        <source>通信ストップビット数の設定でエラーが発生しました</source>
        <extracomment>kStopBitFailed</extracomment>
        <translation>通信ストップビット数の設定でエラーが発生しました</translation>
    </message>
    <message>
        <source>通信フロー制御の設定で失敗しました</source>
        <extracomment>kFlowCtrlFailed</extracomment>
        <translation>通信フロー制御の設定で失敗しました</translation>
    </message>
    <message>
        <source>通信タイムアウト時間の設定で失敗しました</source>
        <extracomment>kTimeOutsFailed</extracomment>
        <translation>通信タイムアウト時間の設定で失敗しました</translation>
    </message>
    <message>
        <source>通信用ポートのバッファを準備できませんでした</source>
        <extracomment>kBufLenFailed</extracomment>
        <translation>通信用ポートのバッファを準備できませんでした</translation>
    </message>
</context>
<context>
    <name>settings_texts</name>
    <message>
        <source>通信設定</source>
        <extracomment>DialogCaption</extracomment>
        <translation>通信設定</translation>
    </message>
    <message>
        <source>通信設定...</source>
        <extracomment>MenuItemCaption</extracomment>
        <translation>通信設定...</translation>
    </message>
    <message>
        <source>ポート</source>
        <extracomment>PortLabel</extracomment>
        <translation>ポート</translation>
    </message>
    <message>
        <source>通信速度 (bit/s)</source>
        <extracomment>BitRateLabel</extracomment>
        <translation>通信速度 (bit/s)</translation>
    </message>
    <message>
        <source>データビット</source>
        <extracomment>CharSizeLabel</extracomment>
        <translation>データビット</translation>
    </message>
    <message>
        <source>パリティ</source>
        <extracomment>ParityLabel</extracomment>
        <translation>パリティ</translation>
    </message>
    <message>
        <source>ストップビット</source>
        <extracomment>StopBitsLabel</extracomment>
        <translation>ストップビット</translation>
    </message>
    <message>
        <source>フロー制御</source>
        <extracomment>FlowCtrlLabel</extracomment>
        <translation>フロー制御</translation>
    </message>
    <message>
        <source>受信開始を待つ時間 (ms)</source>
        <extracomment>FirstByteWaitLabel</extracomment>
        <translation>受信開始を待つ時間 (ms)</translation>
    </message>
    <message>
        <source>受信終了とみなす無通信時間 (ms)</source>
        <extracomment>SilenceLabel</extracomment>
        <translation>受信終了とみなす無通信時間 (ms)</translation>
    </message>
    <message>
        <source>受信後に表示</source>
        <extracomment>ShowAfterCaptureLabel</extracomment>
        <translation>受信後に表示</translation>
    </message>
    <message>
        <source>GPIB adapter</source>
        <extracomment>AdapterLabel</extracomment>
        <translation>GPIB アダプター</translation>
    </message>
    <message>
        <source>GPIB address</source>
        <extracomment>GpibAddressLabel</extracomment>
        <translation>GPIB アドレス</translation>
    </message>
    <message>
        <source>Listen only (talk-only instruments)</source>
        <extracomment>ListenOnlyLabel</extracomment>
        <translation>リッスンオンリー</translation>
    </message>
    <message>
        <source>None (serial line)</source>
        <extracomment>AdapterChoices[0]</extracomment>
        <translation>なし (シリアル回線)</translation>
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
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>なし</source>
        <extracomment>ParityChoices[0]</extracomment>
        <translation>なし</translation>
    </message>
    <message>
        <source>奇数</source>
        <extracomment>ParityChoices[1]</extracomment>
        <translation>奇数</translation>
    </message>
    <message>
        <source>偶数</source>
        <extracomment>ParityChoices[2]</extracomment>
        <translation>偶数</translation>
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
        <translation>半二重 (RTS High)</translation>
    </message>
    <message>
        <source>半二重 (RTS Low)</source>
        <extracomment>FlowCtrlChoices[4]</extracomment>
        <translation>半二重 (RTS Low)</translation>
    </message>
    <message>
        <source>ポートは COM1 から COM256 か、/ で始まるデバイスのパスです: &quot;%1&quot;</source>
        <extracomment>BadPort</extracomment>
        <translation>ポートは COM1 から COM256 か、/ で始まるデバイスのパスです: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>通信速度は 1 から 4000000 までの整数です: &quot;%1&quot;</source>
        <extracomment>BadBitRate</extracomment>
        <translation>通信速度は 1 から 4000000 までの整数です: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>データビットは 7 か 8 です: &quot;%1&quot;</source>
        <extracomment>BadCharSize</extracomment>
        <translation>データビットは 7 か 8 です: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>パリティは None, Odd, Even のどれかです: &quot;%1&quot;</source>
        <extracomment>BadParity</extracomment>
        <translation>パリティは None, Odd, Even のどれかです: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ストップビットは 1, 1.5, 2 のどれかです: &quot;%1&quot;</source>
        <extracomment>BadStopBits</extracomment>
        <translation>ストップビットは 1, 1.5, 2 のどれかです: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>フロー制御は RtsCts, DtrDsr, XonXoff, HalfHigh, HalfLow, None のどれかです: &quot;%1&quot;</source>
        <extracomment>BadFlowCtrl</extracomment>
        <translation>フロー制御は RtsCts, DtrDsr, XonXoff, HalfHigh, HalfLow, None のどれかです: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ウィンドウの大きさは 0 から 32767 までの整数です: &quot;%1&quot;</source>
        <extracomment>BadWindowSide</extracomment>
        <translation>ウィンドウの大きさは 0 から 32767 までの整数です: "%1"</translation>
    </message>
    <message>
        <source>待ち時間は 100 から 3600000 ms までの整数です: &quot;%1&quot;</source>
        <extracomment>BadWait</extracomment>
        <translation>待ち時間は 100 から 3600000 ms までの整数です: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>描画方式は plotix, standard, auto のどれかです: &quot;%1&quot;</source>
        <extracomment>BadDialect</extracomment>
        <translation>描画方式は plotix, standard, auto のどれかです: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>The adapter is none or prologix: &quot;%1&quot;</source>
        <extracomment>BadAdapter</extracomment>
        <translation>アダプターは none か prologix です: "%1"</translation>
    </message>
    <message>
        <source>The GPIB address is a whole number from 0 to 30: &quot;%1&quot;</source>
        <extracomment>BadGpibAddress</extracomment>
        <translation>GPIB アドレスは 0 から 30 までの整数です: "%1"</translation>
    </message>
    <message>
        <source>The language is auto, ja or en: &quot;%1&quot;</source>
        <extracomment>BadLanguage</extracomment>
        <translation>言語は auto, ja, en のどれかです: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>true か false です: &quot;%1&quot;</source>
        <extracomment>BadSwitch</extracomment>
        <translation>true か false です: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&quot;キー=値&quot; の形ではありません: &quot;%1&quot;</source>
        <extracomment>NotKeyValue</extracomment>
        <translation>&quot;キー=値&quot; の形ではありません: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 が二度あります</source>
        <extracomment>KeyTwice</extracomment>
        <translation>%1 が二度あります</translation>
    </message>
    <message>
        <source>%1 行目: %2</source>
        <extracomment>AtLine</extracomment>
        <translation>%1 行目: %2</translation>
    </message>
    <message>
        <source>設定ファイル %1 を使えません。既定の設定で受信します。
%2</source>
        <extracomment>LoadProblem</extracomment>
        <translation>設定ファイル %1 を使えません。既定の設定で受信します。
%2</translation>
    </message>
    <message>
        <source>読めません (%1)</source>
        <extracomment>Unreadable</extracomment>
        <translation>読めません (%1)</translation>
    </message>
    <message>
        <source>設定ファイル %1 を保存できません: %2</source>
        <extracomment>SaveFailed</extracomment>
        <translation>設定ファイル %1 を保存できません: %2</translation>
    </message>
    <message>
        <source>設定ファイル %1 は読めなかったので、保存するとその内容はこの設定で置き換えられます。保存しますか?</source>
        <extracomment>ReplaceUnreadable</extracomment>
        <translation>設定ファイル %1 は読めなかったので、保存するとその内容はこの設定で置き換えられます。保存しますか?</translation>
    </message>
    <message>
        <source>%1: デバイスがありません（抜かれたか、このポートはありません）</source>
        <extracomment>DeviceMissing</extracomment>
        <translation>%1: デバイスがありません（抜かれたか、このポートはありません）</translation>
    </message>
    <message>
        <source>%1: リンクの先 %2 がありません（抜かれたか、リンクが古くなっています）</source>
        <extracomment>LinkTargetMissing</extracomment>
        <translation>%1: リンクの先 %2 がありません（抜かれたか、リンクが古くなっています）</translation>
    </message>
    <message>
        <source>%1: 使う権限がありません（グループ %2 のメンバーではありません。sudo usermod -aG %2 $USER のあと、ログインし直してください）</source>
        <extracomment>NoPermission</extracomment>
        <translation>%1: 使う権限がありません（グループ %2 のメンバーではありません。sudo usermod -aG %2 $USER のあと、ログインし直してください）</translation>
    </message>
    <message>
        <source>%1: 使う権限がありません（グループ %2 には登録されていますが、ログインし直すまで有効になりません）</source>
        <extracomment>NoPermissionUntilLogin</extracomment>
        <translation>%1: 使う権限がありません（グループ %2 には登録されていますが、ログインし直すまで有効になりません）</translation>
    </message>
    <message>
        <source>%1: 使う権限がありません</source>
        <extracomment>NoPermissionPlain</extracomment>
        <translation>%1: 使う権限がありません</translation>
    </message>
    <message>
        <source>%1: ほかのプログラムが使用中です</source>
        <extracomment>DeviceBusy</extracomment>
        <translation>%1: ほかのプログラムが使用中です</translation>
    </message>
    <message>
        <source>%1 is not a serial device</source>
        <extracomment>NotSerialDevice</extracomment>
        <translation>%1 はシリアルデバイスではありません</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <extracomment>DeviceIsFolder</extracomment>
        <translation>%1 はフォルダです</translation>
    </message>
    <message>
        <source>%1: ドライバが設定を受け付けませんでした（%2）</source>
        <extracomment>SettingRefused</extracomment>
        <translation>%1: ドライバが設定を受け付けませんでした（%2）</translation>
    </message>
    <message>
        <source>通信速度 %1 bit/s</source>
        <extracomment>RefusedBitRate</extracomment>
        <translation>通信速度 %1 bit/s</translation>
    </message>
    <message>
        <source>データビット %1</source>
        <extracomment>RefusedCharSize</extracomment>
        <translation>データビット %1</translation>
    </message>
    <message>
        <source>パリティ %1</source>
        <extracomment>RefusedParity</extracomment>
        <translation>パリティ %1</translation>
    </message>
    <message>
        <source>ストップビット %1</source>
        <extracomment>RefusedStopBits</extracomment>
        <translation>ストップビット %1</translation>
    </message>
    <message>
        <source>フロー制御 %1</source>
        <extracomment>RefusedFlowCtrl</extracomment>
        <translation>フロー制御 %1</translation>
    </message>
    <message>
        <source>タイムアウト</source>
        <extracomment>RefusedTimeOuts</extracomment>
        <translation>タイムアウト</translation>
    </message>
    <message>
        <source>バッファの大きさ</source>
        <extracomment>RefusedBuffers</extracomment>
        <translation>バッファの大きさ</translation>
    </message>
    <message>
        <source>HP-GL|*.hpg;*.hpgl;*.plt|すべてのファイル|*.*</source>
        <extracomment>MoreHpglFilters</extracomment>
        <translation>HP-GL|*.hpg;*.hpgl;*.plt|すべてのファイル|*.*</translation>
    </message>
</context>
<context>
    <name>display_texts</name>
    <message>
        <source>描画方式</source>
        <extracomment>DialectDialogCaption</extracomment>
        <translation>描画方式</translation>
    </message>
    <message>
        <source>描画方式...</source>
        <extracomment>DialectItemCaption</extracomment>
        <translation>描画方式...</translation>
    </message>
    <message>
        <source>本機 (PLOTIX)</source>
        <extracomment>DialectChoices[0]</extracomment>
        <translation>本機 (PLOTIX)</translation>
    </message>
    <message>
        <source>標準 HP-GL</source>
        <extracomment>DialectChoices[1]</extracomment>
        <translation>標準 HP-GL</translation>
    </message>
    <message>
        <source>自動判別</source>
        <extracomment>DialectChoices[2]</extracomment>
        <translation>自動判別</translation>
    </message>
    <message>
        <source>このファイルは標準 HP-GL のようです。ほかの測定器やプロット用のプログラムが
書く形式です。このようなファイルを標準 HP-GL で描画しますか?</source>
        <extracomment>StandardFileQuestion</extracomment>
        <translation>このファイルは標準 HP-GL のようです。ほかの測定器やプロット用のプログラムが
書く形式です。このようなファイルを標準 HP-GL で描画しますか?</translation>
    </message>
    <message>
        <source>標準 HP-GL (自動判別)</source>
        <extracomment>StandardFileAnswerStandard</extracomment>
        <translation>標準 HP-GL (自動判別)</translation>
    </message>
    <message>
        <source>本機の方式 (PLOTIX)</source>
        <extracomment>StandardFileAnswerPlotix</extracomment>
        <translation>本機の方式 (PLOTIX)</translation>
    </message>
    <message>
        <source>標準 HP-GL のファイルかもしれません。「描画方式...」(Ctrl+D) で「標準 HP-GL」を選ぶと描画できます。</source>
        <extracomment>MayBeStandard</extracomment>
        <translation>標準 HP-GL のファイルかもしれません。「描画方式...」(Ctrl+D) で「標準 HP-GL」を選ぶと描画できます。</translation>
    </message>
    <message>
        <source>全体表示</source>
        <extracomment>FitItemCaption</extracomment>
        <translation>全体表示</translation>
    </message>
    <message>
        <source>画像を保存…</source>
        <extracomment>SaveItemCaption</extracomment>
        <translation>画像を保存…</translation>
    </message>
    <message>
        <source>PNG 画像|*.png|SVG 画像|*.svg|PDF 文書|*.pdf</source>
        <extracomment>SaveFilter</extracomment>
        <translation>PNG 画像|*.png|SVG 画像|*.svg|PDF 文書|*.pdf</translation>
    </message>
    <message>
        <source>保存する画像がありません。先に「データ表示」でファイルを表示してください。</source>
        <extracomment>NothingToSave</extracomment>
        <translation>保存する画像がありません。先に「データ表示」でファイルを表示してください。</translation>
    </message>
    <message>
        <source>画像の形式は拡張子で決まります: .png, .svg, .pdf のどれかにしてください: %1</source>
        <extracomment>UnknownPictureFormat</extracomment>
        <translation>画像の形式は拡張子で決まります: .png, .svg, .pdf のどれかにしてください: %1</translation>
    </message>
    <message>
        <source>%1 の画像を作れません。</source>
        <extracomment>CannotMakePicture</extracomment>
        <translation>%1 の画像を作れません。</translation>
    </message>
    <message>
        <source>画像を %1 に保存できません: %2</source>
        <extracomment>CannotSavePicture</extracomment>
        <translation>画像を %1 に保存できません: %2</translation>
    </message>
    <message>
        <source>%1 ページあるので、2 ページ目からは別のファイルに保存しました:</source>
        <extracomment>LaterPagesSaved</extracomment>
        <translation>%1 ページあるので、2 ページ目からは別のファイルに保存しました:</translation>
    </message>
    <message>
        <source>次のファイルは既にあります。置き換えますか?</source>
        <extracomment>ReplaceExistingFiles</extracomment>
        <translation>次のファイルは既にあります。置き換えますか?</translation>
    </message>
    <message>
        <source>ほか %1 個</source>
        <extracomment>MoreNames</extracomment>
        <translation>ほか %1 個</translation>
    </message>
    <message>
        <source>このファイルには %1 ページあります。描画するのは最初の %2 ページまでです。</source>
        <extracomment>PagesLeftOut</extracomment>
        <translation>このファイルには %1 ページあります。描画するのは最初の %2 ページまでです。</translation>
    </message>
    <message>
        <source>実寸では一辺 5.08 m (14,400 pt) を超え、PDF や SVG のビューアーで開けないページは、縮小して保存しました:</source>
        <extracomment>PagesScaledDown</extracomment>
        <translation>実寸では一辺 5.08 m (14,400 pt) を超え、PDF や SVG のビューアーで開けないページは、縮小して保存しました:</translation>
    </message>
    <message>
        <source>%1 ページ目 (1:%2)</source>
        <extracomment>PageScale</extracomment>
        <translation>%1 ページ目 (1:%2)</translation>
    </message>
    <message>
        <source>拡大</source>
        <extracomment>ZoomInItemCaption</extracomment>
        <translation>拡大</translation>
    </message>
    <message>
        <source>縮小</source>
        <extracomment>ZoomOutItemCaption</extracomment>
        <translation>縮小</translation>
    </message>
    <message>
        <source>ページ全体</source>
        <extracomment>WholePageItemCaption</extracomment>
        <translation>ページ全体</translation>
    </message>
    <message>
        <source>実寸</source>
        <extracomment>RealSizeItemCaption</extracomment>
        <translation>実寸</translation>
    </message>
    <message>
        <source>次のページ</source>
        <extracomment>NextPageItemCaption</extracomment>
        <translation>次のページ</translation>
    </message>
    <message>
        <source>前のページ</source>
        <extracomment>PreviousPageItemCaption</extracomment>
        <translation>前のページ</translation>
    </message>
    <message>
        <source>最初のページ</source>
        <extracomment>FirstPageItemCaption</extracomment>
        <translation>最初のページ</translation>
    </message>
    <message>
        <source>最後のページ</source>
        <extracomment>LastPageItemCaption</extracomment>
        <translation>最後のページ</translation>
    </message>
    <message>
        <source>前のプロット</source>
        <extracomment>BackItemCaption</extracomment>
        <translation>前のプロット</translation>
    </message>
    <message>
        <source>次のプロット</source>
        <extracomment>ForwardItemCaption</extracomment>
        <translation>次のプロット</translation>
    </message>
    <message>
        <source>重ねて表示…</source>
        <extracomment>OverlayItemCaption</extracomment>
        <translation>重ねて表示…</translation>
    </message>
    <message>
        <source>%1  %2 / %3</source>
        <extracomment>PageOfPages</extracomment>
        <translation>%1  %2 / %3</translation>
    </message>
    <message>
        <source>重ねて表示できるのは標準 HP-GL のファイルです: %1</source>
        <extracomment>OverlayNeedsStandard</extracomment>
        <translation>重ねて表示できるのは標準 HP-GL のファイルです: %1</translation>
    </message>
</context>
<context>
    <name>texts</name>
    <message>
        <source>データ表示</source>
        <extracomment>DisplayCaption</extracomment>
        <translation>データ表示</translation>
    </message>
    <message>
        <source>データ受信</source>
        <extracomment>ReceiveCaption</extracomment>
        <translation>データ受信</translation>
    </message>
    <message>
        <source>印刷</source>
        <extracomment>PrintCaption</extracomment>
        <translation>印刷</translation>
    </message>
    <message>
        <source>画面消去</source>
        <extracomment>ClearCaption</extracomment>
        <translation>画面消去</translation>
    </message>
    <message>
        <source>描画中</source>
        <extracomment>DrawingCaption</extracomment>
        <translation>描画中</translation>
    </message>
    <message>
        <source>受信待ち</source>
        <extracomment>WaitingCaption</extracomment>
        <translation>受信待ち</translation>
    </message>
    <message>
        <source>受信中</source>
        <extracomment>ReceivingCaption</extracomment>
        <translation>受信中</translation>
    </message>
    <message>
        <source>HPGLファイル|*.HPG</source>
        <extracomment>HpglFilter</extracomment>
        <translation>HPGLファイル|*.HPG</translation>
    </message>
    <message>
        <source>連続受信</source>
        <extracomment>ListenItemCaption</extracomment>
        <translation>連続受信</translation>
    </message>
    <message>
        <source>連続受信中</source>
        <extracomment>ListeningCaption</extracomment>
        <translation>連続受信中</translation>
    </message>
    <message>
        <source>%1  (保存 %2 件)</source>
        <extracomment>PlotsStored</extracomment>
        <translation>%1  (保存 %2 件)</translation>
    </message>
    <message>
        <source>%1  (保存 %2 件、応答破棄 %3 件)</source>
        <extracomment>PlotsStoredAnswersDropped</extracomment>
        <translation>%1  (保存 %2 件、応答破棄 %3 件)</translation>
    </message>
    <message>
        <source>The device went away during the capture.</source>
        <extracomment>DeviceGone</extracomment>
        <translation>受信中にデバイスがなくなりました。</translation>
    </message>
    <message>
        <source>Nothing was received; no file was kept.</source>
        <extracomment>NothingStored</extracomment>
        <translation>何も受信しなかったので、ファイルは残していません。</translation>
    </message>
    <message>
        <source>%1 byte was stored in %2.</source>
        <extracomment>ByteStoredIn</extracomment>
        <translation>%1 バイトを %2 に保存しました。</translation>
    </message>
    <message>
        <source>%1 bytes were stored in %2.</source>
        <extracomment>BytesStoredIn</extracomment>
        <translation>%1 バイトを %2 に保存しました。</translation>
    </message>
    <message>
        <source>No GPIB adapter answered on port &quot;%1&quot;: check the port and that a Prologix-compatible adapter (or an AR488) is plugged in, or choose no adapter for a serial line.</source>
        <extracomment>NoGpibAdapter</extracomment>
        <translation>ポート "%1" で GPIB アダプターが応答しません: ポートと、Prologix 互換のアダプター (または AR488) がつながっていることを確かめるか、シリアル回線ならアダプターを「なし」にしてください。</translation>
    </message>
    <message>
        <source>Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:</source>
        <extracomment>NoHpglFileDropped</extracomment>
        <translation>表示できるのは HP-GL ファイル (.hpg, .hpgl, .plt) だけです。次のファイルは表示しません:</translation>
    </message>
    <message>
        <source>(%1 more)</source>
        <extracomment>MoreFilesDropped</extracomment>
        <translation>(ほかに %1 件)</translation>
    </message>
    <message>
        <source>Captures are stored in %1, which is %2 on this computer, but that folder could not be made (%3). Set PLOTIX_PREFIX to a folder you may write to</source>
        <extracomment>CaptureFolderNotMade</extracomment>
        <translation>受信したプロットは %1 (このコンピュータでは %2) に保存しますが、そのフォルダを作れませんでした (%3)。書き込めるフォルダを PLOTIX_PREFIX に設定してください</translation>
    </message>
    <message>
        <source>言語 (Language)...</source>
        <extracomment>LanguageItemCaption</extracomment>
        <translation>言語 (Language)...</translation>
    </message>
    <message>
        <source>言語</source>
        <extracomment>LanguageDialogCaption</extracomment>
        <translation>言語</translation>
    </message>
    <message>
        <source>システムの言語</source>
        <extracomment>LanguageChoices[0]</extracomment>
        <translation>システムの言語</translation>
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
