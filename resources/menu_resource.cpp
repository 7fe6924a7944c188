// Menu resource 109, the main window's menu bar, as data: eight drop-downs,
// some with submenus, in Japanese. LoadMenuResource builds the model's menu
// tree from it; the English texts replace these at the window's creation when
// the message file is present.
#include <array>
#include <iterator>

#include "platform/ui.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"

namespace {

// One line of the resource. Depth 0 opens a drop-down of the bar, 1 is its
// item, 2 opens a submenu inside the drop-down, 3 is the submenu's item. A
// separator has id 0 and no text.
struct MenuLine {
    // Decides, together with the lines before it, which menu the line goes to; no line names its
    // parent.
    int depth;
    // Command id of an item. Lines of depth 0 and 2 leave it 0, because PopupOf does not read it.
    int id;
    // A null text, not the id 0, is what makes ItemOf build a separator.
    const char* text;
};

// The two separators differ only in depth: kSep1 goes into the open drop-down, kSep3 into the open
// submenu. A kSep1 between submenu items would land in the drop-down, while the depth 3 items
// after it still went to the submenu.
constexpr MenuLine kSep1 = {1, 0, nullptr};
constexpr MenuLine kSep3 = {3, 0, nullptr};

// The order of the lines is the menu's structure. The depth 0 lines also fix each drop-down's
// index in the bar, counted from 0, which InsertPluginMenuItem takes as its submenu argument: a
// new drop-down placed before "加工(&R)" would move that one from 2 to 3.
constexpr MenuLine kMainMenu[] = {
    {0, 0, "NCデータ(&N)"},
    {1, 32771, "選択（&S）"},
    {1, 32772, "選択して最適被切削材定義(&W)"},
    {1, 32773, "帳票出力（&V）"},
    {1, 32813, "エディター編集(&E)"},
    kSep1,
    {1, 105, "終了（&X）"},

    {0, 0, "被切削材(&W)"},
    {1, 32784, "ZOZ,STL,,,読み込み(&L)"},
    {1, 32850, "ZOZ,STL,,, → 軸振り(&R)"},
    {1, 32785, "ZOZ,STL,,, → 反転/プレス(&H)"},
    {1, 32787, "２点指示定義(&D)"},
    {1, 32901, "ワーク座標原点基準定義(&W)"},
    kSep1,
    {1, 32786, "ZOZ,STL,VRML,,,保存(&S)"},
    kSep1,
    {1, 32895, "マージ(&G)"},
    {1, 32826, "回転／ミラー(&K)"},
    {1, 32827, "移動(&M)"},
    {1, 32788, "オフセット(&O)"},
    {1, 32817, "XYZ値カット(&Z)"},
    {1, 32896, "間引き(&T)"},
    kSep1,
    {1, 32789, "ペンキの全面塗り(&A)"},
    {1, 32790, "ペンキをはがす(&C)"},
    {1, 32820, "ペンの色をはがす(&E)"},
    {1, 32894, "ペン/ペンキの強調表示(&X)"},
    kSep1,
    {1, 32822, "除去体積算出(&V)"},
    kSep1,
    {1, 32851, "基準形状指定(&B)"},
    {1, 32893, "差分塗り(&F)"},
    kSep1,
    {1, 32815, "印刷(&P)"},
    {1, 32889, "画像保存(&I)"},

    {0, 0, "加工(&R)"},
    {1, 32774, "実加工(&R)"},
    {1, 32775, "スキップ加工(&S)"},
    {1, 32776, "加工して結果表示(&T or F5キー)"},
    kSep1,
    {1, 32881, "高速版／スキップ加工(&P)"},
    {1, 32882, "高速版／加工して結果表示(&F or F7キー)"},
    kSep1,
    {1, 32777, "工具先端パス表示(&D or F6キー)"},
    {1, 32778, "指令点パス表示(&E)"},
    kSep1,
    {1, 32852, "オプショナルブロックスキップ設定(&B)"},
    {2, 0, "停止位置の指定(&N)"},
    {3, 32854, "M00停止(&M)　通常モード"},
    {3, 32855, "M01も停止(&O) ｵﾌﾟｼｮﾅﾙｽﾄｯﾌﾟ"},
    {3, 32856, "シングルブロック(&S)"},
    {3, 32857, "指定位置で停止(&D) CTLファイルで定義"},
    kSep3,
    {3, 32853, "ノンストップ(&N)"},
    kSep1,
    {2, 0, "早送り干渉チェック(&I)"},
    {3, 32837, "しない/強行切削(&N)"},
    {3, 32833, "する/干渉時中断(&Y）"},
    {3, 32897, "する/干渉時一時停止(&S)"},
    {2, 0, "アーバー/テーパー干渉チェック(&A)"},
    {3, 32838, "しない/定義形状無視(&N)"},
    {3, 32880, "しない/定義形状で強行切削(&C) - 高速版では一部対応"},
    {3, 32874, "しない/必要な突き出し長算出(&O) - 高速版では無効"},
    {3, 32839, "する/干渉時中断(&Y) - 高速版では一部対応"},
    {3, 32898, "する/干渉時一時停止(&S) - 高速版では一部対応"},
    {2, 0, "有効刃長チェック(&H)"},
    {3, 32845, "しない/強行切削(&N)"},
    {3, 32847, "しない/必要な有効刃長算出(&O) - 高速版では無効"},
    {3, 32846, "する/干渉時中断(&Y) - 高速版では一部対応"},
    {3, 32899, "する/干渉時一時停止(&S) - 高速版では一部対応"},
    {2, 0, "チップチェック/VERTICAL or RADIUS用(&V)"},
    {3, 32875, "しない/強行切削(&N)"},
    {3, 32876, "しない/必要なチップ幅or中心高さ(&O) - 高速版では無効"},
    {3, 32877, "する/干渉時中断(&Y) - 高速版では一部対応"},
    {3, 32900, "する/干渉時一時停止(&S) - 高速版では一部対応"},
    kSep1,
    {1, 154, "制御点座標値設定(&X)"},
    {1, 32841, "工具径補正値設定(&K)"},
    {1, 32842, "工具長補正値設定(&L)"},
    {1, 32884, "ワーク座標系設定(&W)"},
    kSep1,
    {1, 32831, "加工＆最適化NC出力(&O)"},

    {0, 0, "設定ファイル(&T)"},
    {1, 32781, "工具設定ファイルの指定(&T or F2キー)"},
    kSep1,
    {1, 32782, "コントローラー定義ファイルの指定(&C or F3キー)"},
    kSep1,
    {1, 32783, "機械定義ファイルの指定(&M or F4キー)"},

    {0, 0, "表示制御(&P)"},
    {1, 213, "コマンドメニュー表示(&M)"},
    {1, 32883, "工具表示(&T)"},
    {1, 32816, "工具表示ダイアログ表示(&C)"},
    {1, 32828, "座標軸／スタート点表示(&O)"},
    {1, 32829, "進行状況(プログレスバー)表示(&B)"},
    {1, 32840, "バウンダリーボックスの表示(&X)"},
    {1, 32796, "加工時のパス表示(&D)"},
    {1, 32798, "結果表示時のパス表示(&P)"},
    {1, 32800, "パスの構成点表示(&C)"},
    {1, 32819, "被切削材変色域の指定(&A)"},
    kSep1,
    {1, 32779, "色の設定(&W)"},
    {2, 0, "色分けモード(&Y)"},
    {3, 32843, "切削工具別/PEN1～7(&P)"},
    {3, 32844, "切削方向別/ｱｯﾌﾟ,ﾀﾞｳﾝ,垂直(&C)"},
    {1, 32872, "メッシュ表示(&H) - 高速"},
    {1, 32879, "表示精度最適化(&N) - 高速"},
    {2, 0, "差分表示モード(&S)"},
    {3, 32891, "一時表示(&T)"},
    {3, 32892, "常時表示(&A)"},
    kSep1,
    {1, 122, "画面サイズ変更時のサイズ調整(&R)"},
    kSep1,
    {1, 32812, "拡大縮小率の設定(&E)"},

    {0, 0, "オプション(&O)"},
    {1, 32794, "音の出力(&S)"},
    kSep1,
    {1, 138, "ピッチ（精度）指定(&P)"},
    {1, 128, "道具パラメータ設定(&T)"},
    {2, 0, "被切削材保存レベル(&D)"},
    {3, 32864, "レベル&1：形状のみ"},
    {3, 32865, "レベル&2：ペンキ,ペン,切削方向含む"},
    {3, 32866, "レベル&3：切削行番号含む"},
    {2, 0, "被切削材データ保持レベル(&L)"},
    {3, 32867, "&1：「C」ｷｰ(ﾊﾞｯｸｱｯﾌﾟ)有効,NC検索可能"},
    {3, 32868, "&2：「C」ｷｰ有効,NC検索不能(消費ﾒﾓﾘ22%減)"},
    {3, 32869, "&3：「C」ｷｰ無効,NC検索可能(消費ﾒﾓﾘ28%減)"},
    {3, 32870, "&4：「C」ｷｰ無効,NC検索不能(消費ﾒﾓﾘ50%減)"},
    kSep1,
    {1, 208, "起動時の状態設定(&I)"},

    {0, 0, "出力(&A)"},
    {1, 32793, "NCデータ出力(&O)"},

    {0, 0, "ヘルプ(&H)"},
    {1, 801, "ヘルプ(&H or F1キー)"},
    kSep1,
    {1, 104, "バージョン/環境情報(&A)"},
};

// The items the resource starts greyed: they need a workpiece or an NC program.
constexpr int kStartGreyed[] = {32773, 32813, 32786, 32895, 32826, 32827, 32788, 32817, 32896,
                                32789, 32790, 32820, 32894, 32822, 32851, 32893, 32815, 32889,
                                32774, 32775, 32776, 32777, 32778, 32881, 32882, 32831};

// Compares command ids only, so an item is greyed wherever it stands in the table, and moving its
// line needs no change in kStartGreyed.
bool StartsGreyed(int id) {
    for (int g : kStartGreyed)
        if (g == id) return true;
    return false;
}

// Builds a separator or a command item from a line of depth 1 or 3. For example, 32774 comes out
// greyed because it is in kStartGreyed, while 32771 stays selectable.
MenuItem ItemOf(const MenuLine& line) {
    MenuItem item;
    if (line.text == nullptr) {
        item.flags = kMenuItemSeparator;
        // Returns before the text is used, since it is null here.
        return item;
    }
    item.commandId = line.id;
    item.text = line.text;
    // Added with |= so that flags already in the item are kept.
    if (StartsGreyed(line.id)) item.flags |= kMenuItemGrayed;
    return item;
}

// Builds the entry that opens a menu, for lines of depth 0 and 2. It sets no command id and does
// not consult kStartGreyed, so greying applies to single items and not to whole drop-downs.
MenuItem PopupOf(const MenuLine& line, MenuHandle popup) {
    MenuItem item;
    item.flags = kMenuItemPopup;
    item.text = line.text;
    item.popup = popup;
    return item;
}

} // namespace

// Walks the table once and keeps the drop-down and submenu opened last as the places for the lines
// that follow. Each call creates a new set of menu records, so two calls give two separate menus.
MenuHandle LoadMenuResource(int id) {
    // Checked before any record is created, so an unknown id leaves nothing behind.
    if (id != kMainMenuResource) return kNoMenu;
    const MenuHandle bar = CreateMenuRecord();
    // These stay kNoMenu until a line opens them, so a depth 0 line has to come first and a depth
    // 2 line before any depth 3 line.
    MenuHandle dropDown = kNoMenu, submenu = kNoMenu;
    for (const MenuLine& line : kMainMenu) {
        switch (line.depth) {
        case 0:
            dropDown = CreatePopupMenuRecord();
            // The entry carries the new menu's handle, so it can be appended while the drop-down
            // is still empty; the following lines fill it.
            AppendMenuItem(bar, PopupOf(line, dropDown));
            break;
        case 1:
            AppendMenuItem(dropDown, ItemOf(line));
            break;
        case 2:
            // The submenu goes into the current drop-down, which stays open: after the items under
            // "停止位置の指定(&N)", the next kSep1 is appended to "加工(&R)" again.
            submenu = CreatePopupMenuRecord();
            AppendMenuItem(dropDown, PopupOf(line, submenu));
            break;
        default:
            // Depth 0 does not reset submenu, so a depth 3 line without a depth 2 line in its own
            // drop-down would be added to a submenu of an earlier one.
            AppendMenuItem(submenu, ItemOf(line));
            break;
        }
    }
    return bar;
}
