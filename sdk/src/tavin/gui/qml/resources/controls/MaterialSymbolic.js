// The icon table: one constant per glyph of the icon font
// "materialdesignicons-webfont.ttf" (family "Material Design Icons").
// Written by tools/gen-symbols.py from that font; do not edit.
.pragma library

var Numeric0 = "0";
var Numeric1 = "1";
var Numeric2 = "2";
var Numeric3 = "3";
var Numeric4 = "4";
var Numeric5 = "5";
var Numeric6 = "6";
var Numeric7 = "7";
var Numeric8 = "8";
var Numeric9 = "9";
var AlphaA = "A";
var AlphaB = "B";
var AlphaC = "C";
var AlphaD = "D";
var AlphaE = "E";
var AlphaF = "F";
var AlphaG = "G";
var AlphaH = "H";
var AlphaI = "I";
var AlphaJ = "J";
var AlphaK = "K";
var AlphaL = "L";
var AlphaM = "M";
var AlphaN = "N";
var AlphaO = "O";
var AlphaP = "P";
var AlphaQ = "Q";
var AlphaR = "R";
var AlphaS = "S";
var AlphaT = "T";
var AlphaU = "U";
var AlphaV = "V";
var AlphaW = "W";
var AlphaX = "X";
var AlphaY = "Y";
var AlphaZ = "Z";
var VectorSquare = "\uF001";
var AccessPoint = "\uF002";
var AccessPointNetwork = "\uF003";
var Account = "\uF004";
var AccountAlert = "\uF005";
var AccountBox = "\uF006";
var AccountBoxOutline = "\uF007";
var AccountCheck = "\uF008";
var AccountCircle = "\uF009";
var AccountConvert = "\uF00A";
var AccountKey = "\uF00B";
var AccountLocation = "\uF00C";
var AccountMinus = "\uF00D";
var AccountMultiple = "\uF00E";
var AccountMultipleOutline = "\uF00F";
var AccountMultiplePlus = "\uF010";
var AccountNetwork = "\uF011";
var AccountOff = "\uF012";
var AccountOutline = "\uF013";
var AccountPlus = "\uF014";
var AccountRemove = "\uF015";
var AccountSearch = "\uF016";
var AccountStar = "\uF017";
var Orbit = "\uF018";
var AccountSwitch = "\uF019";
var Adjust = "\uF01A";
var AirConditioner = "\uF01B";
var Airballoon = "\uF01C";
var Airplane = "\uF01D";
var AirplaneOff = "\uF01E";
var Airplay = "\uF01F";
var Alarm = "\uF020";
var AlarmCheck = "\uF021";
var AlarmMultiple = "\uF022";
var AlarmOff = "\uF023";
var AlarmPlus = "\uF024";
var Album = "\uF025";
var Alert = "\uF026";
var AlertBox = "\uF027";
var AlertCircle = "\uF028";
var AlertOctagon = "\uF029";
var AlertOutline = "\uF02A";
var Alpha = "\uF02B";
var Alphabetical = "\uF02C";
var Amazon = "\uF02D";
var AmazonDrive = "\uF02E";
var Ambulance = "\uF02F";
var Amplifier = "\uF030";
var Anchor = "\uF031";
var Android = "\uF032";
var AndroidDebugBridge = "\uF033";
var AndroidStudio = "\uF034";
var Apple = "\uF035";
var AppleFinder = "\uF036";
var AppleIOS = "\uF037";
var AppleICloud = "\uF038";
var AppleSafari = "\uF039";
var FontAwesome = "\uF03A";
var Apps = "\uF03B";
var Archive = "\uF03C";
var ArrangeBringForward = "\uF03D";
var ArrangeBringToFront = "\uF03E";
var ArrangeSendBackward = "\uF03F";
var ArrangeSendToBack = "\uF040";
var ArrowAll = "\uF041";
var ArrowBottomLeft = "\uF042";
var ArrowBottomRight = "\uF043";
var ArrowCollapseAll = "\uF044";
var ArrowDown = "\uF045";
var ArrowDownThick = "\uF046";
var ArrowDownBoldCircle = "\uF047";
var ArrowDownBoldCircleOutline = "\uF048";
var ArrowDownBoldHexagonOutline = "\uF049";
var ArrowDownDropCircle = "\uF04A";
var ArrowDownDropCircleOutline = "\uF04B";
var ArrowExpandAll = "\uF04C";
var ArrowLeft = "\uF04D";
var ArrowLeftThick = "\uF04E";
var ArrowLeftBoldCircle = "\uF04F";
var ArrowLeftBoldCircleOutline = "\uF050";
var ArrowLeftBoldHexagonOutline = "\uF051";
var ArrowLeftDropCircle = "\uF052";
var ArrowLeftDropCircleOutline = "\uF053";
var ArrowRight = "\uF054";
var ArrowRightThick = "\uF055";
var ArrowRightBoldCircle = "\uF056";
var ArrowRightBoldCircleOutline = "\uF057";
var ArrowRightBoldHexagonOutline = "\uF058";
var ArrowRightDropCircle = "\uF059";
var ArrowRightDropCircleOutline = "\uF05A";
var ArrowTopLeft = "\uF05B";
var ArrowTopRight = "\uF05C";
var ArrowUp = "\uF05D";
var ArrowUpThick = "\uF05E";
var ArrowUpBoldCircle = "\uF05F";
var ArrowUpBoldCircleOutline = "\uF060";
var ArrowUpBoldHexagonOutline = "\uF061";
var ArrowUpDropCircle = "\uF062";
var ArrowUpDropCircleOutline = "\uF063";
var Assistant = "\uF064";
var At = "\uF065";
var Attachment = "\uF066";
var Audiobook = "\uF067";
var AutoFix = "\uF068";
var AutoUpload = "\uF069";
var Autorenew = "\uF06A";
var AvTimer = "\uF06B";
var Baby = "\uF06C";
var Backburger = "\uF06D";
var Backspace = "\uF06E";
var BackupRestore = "\uF06F";
var Bank = "\uF070";
var Barcode = "\uF071";
var BarcodeScan = "\uF072";
var Barley = "\uF073";
var Barrel = "\uF074";
var Basecamp = "\uF075";
var Basket = "\uF076";
var BasketFill = "\uF077";
var BasketUnfill = "\uF078";
var Battery = "\uF079";
var Battery10 = "\uF07A";
var Battery20 = "\uF07B";
var Battery30 = "\uF07C";
var Battery40 = "\uF07D";
var Battery50 = "\uF07E";
var Battery60 = "\uF07F";
var Battery70 = "\uF080";
var Battery80 = "\uF081";
var Battery90 = "\uF082";
var BatteryAlert = "\uF083";
var BatteryCharging = "\uF084";
var BatteryCharging100 = "\uF085";
var BatteryCharging20 = "\uF086";
var BatteryCharging30 = "\uF087";
var BatteryCharging40 = "\uF088";
var BatteryCharging60 = "\uF089";
var BatteryCharging80 = "\uF08A";
var BatteryCharging90 = "\uF08B";
var BatteryMinus = "\uF08C";
var BatteryNegative = "\uF08D";
var BatteryOutline = "\uF08E";
var BatteryPlus = "\uF08F";
var BatteryPositive = "\uF090";
var BatteryUnknown = "\uF091";
var Beach = "\uF092";
var Flask = "\uF093";
var FlaskEmpty = "\uF094";
var FlaskEmptyOutline = "\uF095";
var FlaskOutline = "\uF096";
var Beats = "\uF097";
var Beer = "\uF098";
var Behance = "\uF099";
var Bell = "\uF09A";
var BellOff = "\uF09B";
var BellOutline = "\uF09C";
var BellPlus = "\uF09D";
var BellRing = "\uF09E";
var BellRingOutline = "\uF09F";
var BellSleep = "\uF0A0";
var Beta = "\uF0A1";
var Bible = "\uF0A2";
var Bike = "\uF0A3";
var Bing = "\uF0A4";
var Binoculars = "\uF0A5";
var Bio = "\uF0A6";
var Biohazard = "\uF0A7";
var Bitbucket = "\uF0A8";
var BlackMesa = "\uF0A9";
var Blackberry = "\uF0AA";
var Blender = "\uF0AB";
var Blinds = "\uF0AC";
var BlockHelper = "\uF0AD";
var Blogger = "\uF0AE";
var Bluetooth = "\uF0AF";
var BluetoothAudio = "\uF0B0";
var BluetoothConnect = "\uF0B1";
var BluetoothOff = "\uF0B2";
var BluetoothSettings = "\uF0B3";
var BluetoothTransfer = "\uF0B4";
var Blur = "\uF0B5";
var BlurLinear = "\uF0B6";
var BlurOff = "\uF0B7";
var BlurRadial = "\uF0B8";
var Bone = "\uF0B9";
var Book = "\uF0BA";
var BookMultiple = "\uF0BB";
var BookMultipleVariant = "\uF0BC";
var BookOpen = "\uF0BD";
var BookOpenVariant = "\uF0BE";
var BookVariant = "\uF0BF";
var Bookmark = "\uF0C0";
var BookmarkCheck = "\uF0C1";
var BookmarkMusic = "\uF0C2";
var BookmarkOutline = "\uF0C3";
var BookmarkPlusOutline = "\uF0C4";
var BookmarkPlus = "\uF0C5";
var BookmarkRemove = "\uF0C6";
var BorderAll = "\uF0C7";
var BorderBottom = "\uF0C8";
var BorderColor = "\uF0C9";
var BorderHorizontal = "\uF0CA";
var BorderInside = "\uF0CB";
var BorderLeft = "\uF0CC";
var BorderNone = "\uF0CD";
var BorderOutside = "\uF0CE";
var BorderRight = "\uF0CF";
var BorderStyle = "\uF0D0";
var BorderTop = "\uF0D1";
var BorderVertical = "\uF0D2";
var Bowling = "\uF0D3";
var Box = "\uF0D4";
var BoxCutter = "\uF0D5";
var Briefcase = "\uF0D6";
var BriefcaseCheck = "\uF0D7";
var BriefcaseDownload = "\uF0D8";
var BriefcaseUpload = "\uF0D9";
var Brightness1 = "\uF0DA";
var Brightness2 = "\uF0DB";
var Brightness3 = "\uF0DC";
var Brightness4 = "\uF0DD";
var Brightness5 = "\uF0DE";
var Brightness6 = "\uF0DF";
var Brightness7 = "\uF0E0";
var BrightnessAuto = "\uF0E1";
var Broom = "\uF0E2";
var Brush = "\uF0E3";
var Bug = "\uF0E4";
var BulletinBoard = "\uF0E5";
var Bullhorn = "\uF0E6";
var Bus = "\uF0E7";
var Cached = "\uF0E8";
var Cake = "\uF0E9";
var CakeLayered = "\uF0EA";
var CakeVariant = "\uF0EB";
var Calculator = "\uF0EC";
var Calendar = "\uF0ED";
var CalendarBlank = "\uF0EE";
var CalendarCheck = "\uF0EF";
var CalendarClock = "\uF0F0";
var CalendarMultiple = "\uF0F1";
var CalendarMultipleCheck = "\uF0F2";
var CalendarPlus = "\uF0F3";
var CalendarRemove = "\uF0F4";
var CalendarText = "\uF0F5";
var CalendarToday = "\uF0F6";
var CallMade = "\uF0F7";
var CallMerge = "\uF0F8";
var CallMissed = "\uF0F9";
var CallReceived = "\uF0FA";
var CallSplit = "\uF0FB";
var Camcorder = "\uF0FC";
var CamcorderBox = "\uF0FD";
var CamcorderBoxOff = "\uF0FE";
var CamcorderOff = "\uF0FF";
var Camera = "\uF100";
var CameraEnhance = "\uF101";
var CameraFront = "\uF102";
var CameraFrontVariant = "\uF103";
var CameraIris = "\uF104";
var CameraPartyMode = "\uF105";
var CameraRear = "\uF106";
var CameraRearVariant = "\uF107";
var CameraSwitch = "\uF108";
var CameraTimer = "\uF109";
var Candycane = "\uF10A";
var Car = "\uF10B";
var CarBattery = "\uF10C";
var CarConnected = "\uF10D";
var CarWash = "\uF10E";
var Carrot = "\uF10F";
var Cart = "\uF110";
var CartOutline = "\uF111";
var CartPlus = "\uF112";
var CaseSensitiveAlt = "\uF113";
var Cash = "\uF114";
var Cash100 = "\uF115";
var CashMultiple = "\uF116";
var CashUsd = "\uF117";
var Cast = "\uF118";
var CastConnected = "\uF119";
var Castle = "\uF11A";
var Cat = "\uF11B";
var Cellphone = "\uF11C";
var CellphoneAndroid = "\uF11D";
var CellphoneBasic = "\uF11E";
var CellphoneDock = "\uF11F";
var CellphoneIphone = "\uF120";
var CellphoneLink = "\uF121";
var CellphoneLinkOff = "\uF122";
var CellphoneSettings = "\uF123";
var Certificate = "\uF124";
var ChairSchool = "\uF125";
var ChartArc = "\uF126";
var ChartAreaspline = "\uF127";
var ChartBar = "\uF128";
var ChartHistogram = "\uF129";
var ChartLine = "\uF12A";
var ChartPie = "\uF12B";
var Check = "\uF12C";
var CheckAll = "\uF12D";
var CheckboxBlank = "\uF12E";
var CheckboxBlankCircle = "\uF12F";
var CheckboxBlankCircleOutline = "\uF130";
var CheckboxBlankOutline = "\uF131";
var CheckboxMarked = "\uF132";
var CheckboxMarkedCircle = "\uF133";
var CheckboxMarkedCircleOutline = "\uF134";
var CheckboxMarkedOutline = "\uF135";
var CheckboxMultipleBlank = "\uF136";
var CheckboxMultipleBlankOutline = "\uF137";
var CheckboxMultipleMarked = "\uF138";
var CheckboxMultipleMarkedOutline = "\uF139";
var Checkerboard = "\uF13A";
var ChemicalWeapon = "\uF13B";
var ChevronDoubleDown = "\uF13C";
var ChevronDoubleLeft = "\uF13D";
var ChevronDoubleRight = "\uF13E";
var ChevronDoubleUp = "\uF13F";
var ChevronDown = "\uF140";
var ChevronLeft = "\uF141";
var ChevronRight = "\uF142";
var ChevronUp = "\uF143";
var Church = "\uF144";
var CiscoWebex = "\uF145";
var City = "\uF146";
var Clipboard = "\uF147";
var ClipboardAccount = "\uF148";
var ClipboardAlert = "\uF149";
var ClipboardArrowDown = "\uF14A";
var ClipboardArrowLeft = "\uF14B";
var ClipboardCheck = "\uF14C";
var ClipboardOutline = "\uF14D";
var ClipboardText = "\uF14E";
var Clippy = "\uF14F";
var ClockOutline = "\uF150";
var ClockEnd = "\uF151";
var ClockFast = "\uF152";
var ClockIn = "\uF153";
var ClockOut = "\uF154";
var ClockStart = "\uF155";
var Close = "\uF156";
var CloseBox = "\uF157";
var CloseBoxOutline = "\uF158";
var CloseCircle = "\uF159";
var CloseCircleOutline = "\uF15A";
var CloseNetwork = "\uF15B";
var CloseOctagon = "\uF15C";
var CloseOctagonOutline = "\uF15D";
var ClosedCaption = "\uF15E";
var Cloud = "\uF15F";
var CloudCheck = "\uF160";
var CloudCircle = "\uF161";
var CloudDownload = "\uF162";
var CloudOutline = "\uF163";
var CloudOffOutline = "\uF164";
var CloudPrint = "\uF165";
var CloudPrintOutline = "\uF166";
var CloudUpload = "\uF167";
var CodeArray = "\uF168";
var CodeBraces = "\uF169";
var CodeBrackets = "\uF16A";
var CodeEqual = "\uF16B";
var CodeGreaterThan = "\uF16C";
var CodeGreaterThanOrEqual = "\uF16D";
var CodeLessThan = "\uF16E";
var CodeLessThanOrEqual = "\uF16F";
var CodeNotEqual = "\uF170";
var CodeNotEqualVariant = "\uF171";
var CodeParentheses = "\uF172";
var CodeString = "\uF173";
var CodeTags = "\uF174";
var Codepen = "\uF175";
var Coffee = "\uF176";
var CoffeeToGo = "\uF177";
var Coin = "\uF178";
var ColorHelper = "\uF179";
var Comment = "\uF17A";
var CommentAccount = "\uF17B";
var CommentAccountOutline = "\uF17C";
var CommentAlert = "\uF17D";
var CommentAlertOutline = "\uF17E";
var CommentCheck = "\uF17F";
var CommentCheckOutline = "\uF180";
var CommentMultipleOutline = "\uF181";
var CommentOutline = "\uF182";
var CommentPlusOutline = "\uF183";
var CommentProcessing = "\uF184";
var CommentProcessingOutline = "\uF185";
var CommentQuestionOutline = "\uF186";
var CommentRemoveOutline = "\uF187";
var CommentText = "\uF188";
var CommentTextOutline = "\uF189";
var Compare = "\uF18A";
var Compass = "\uF18B";
var CompassOutline = "\uF18C";
var Console = "\uF18D";
var ContactMail = "\uF18E";
var ContentCopy = "\uF18F";
var ContentCut = "\uF190";
var ContentDuplicate = "\uF191";
var ContentPaste = "\uF192";
var ContentSave = "\uF193";
var ContentSaveAll = "\uF194";
var Contrast = "\uF195";
var ContrastBox = "\uF196";
var ContrastCircle = "\uF197";
var Cookie = "\uF198";
var Counter = "\uF199";
var Cow = "\uF19A";
var CreditCard = "\uF19B";
var CreditCardMultiple = "\uF19C";
var CreditCardScan = "\uF19D";
var Crop = "\uF19E";
var CropFree = "\uF19F";
var CropLandscape = "\uF1A0";
var CropPortrait = "\uF1A1";
var CropSquare = "\uF1A2";
var Crosshairs = "\uF1A3";
var CrosshairsGps = "\uF1A4";
var Crown = "\uF1A5";
var Cube = "\uF1A6";
var CubeOutline = "\uF1A7";
var CubeSend = "\uF1A8";
var CubeUnfolded = "\uF1A9";
var Cup = "\uF1AA";
var CupWater = "\uF1AB";
var CurrencyBtc = "\uF1AC";
var CurrencyEur = "\uF1AD";
var CurrencyGbp = "\uF1AE";
var CurrencyInr = "\uF1AF";
var CurrencyNgn = "\uF1B0";
var CurrencyRub = "\uF1B1";
var CurrencyTry = "\uF1B2";
var CurrencyUsd = "\uF1B3";
var CursorDefault = "\uF1B4";
var CursorDefaultOutline = "\uF1B5";
var CursorMove = "\uF1B6";
var CursorPointer = "\uF1B7";
var Database = "\uF1B8";
var DatabaseMinus = "\uF1B9";
var DatabasePlus = "\uF1BA";
var DebugStepInto = "\uF1BB";
var DebugStepOut = "\uF1BC";
var DebugStepOver = "\uF1BD";
var DecimalDecrease = "\uF1BE";
var DecimalIncrease = "\uF1BF";
var Delete = "\uF1C0";
var DeleteVariant = "\uF1C1";
var Delta = "\uF1C2";
var Deskphone = "\uF1C3";
var DesktopMac = "\uF1C4";
var DesktopTower = "\uF1C5";
var Details = "\uF1C6";
var Deviantart = "\uF1C7";
var Diamond = "\uF1C8";
var Creation = "\uF1C9";
var Dice1 = "\uF1CA";
var Dice2 = "\uF1CB";
var Dice3 = "\uF1CC";
var Dice4 = "\uF1CD";
var Dice5 = "\uF1CE";
var Dice6 = "\uF1CF";
var Directions = "\uF1D0";
var DiscAlert = "\uF1D1";
var Disqus = "\uF1D2";
var DisqusOutline = "\uF1D3";
var Division = "\uF1D4";
var DivisionBox = "\uF1D5";
var Dns = "\uF1D6";
var Domain = "\uF1D7";
var DotsHorizontal = "\uF1D8";
var DotsVertical = "\uF1D9";
var Download = "\uF1DA";
var Drag = "\uF1DB";
var DragHorizontal = "\uF1DC";
var DragVertical = "\uF1DD";
var Drawing = "\uF1DE";
var DrawingBox = "\uF1DF";
var Dribbble = "\uF1E0";
var DribbbleBox = "\uF1E1";
var Drone = "\uF1E2";
var Dropbox = "\uF1E3";
var Drupal = "\uF1E4";
var Duck = "\uF1E5";
var Dumbbell = "\uF1E6";
var Earth = "\uF1E7";
var EarthOff = "\uF1E8";
var Edge = "\uF1E9";
var Eject = "\uF1EA";
var ElevationDecline = "\uF1EB";
var ElevationRise = "\uF1EC";
var Elevator = "\uF1ED";
var Email = "\uF1EE";
var EmailOpen = "\uF1EF";
var EmailOutline = "\uF1F0";
var EmailLock = "\uF1F1";
var Emoticon = "\uF1F2";
var EmoticonCool = "\uF1F3";
var EmoticonDevil = "\uF1F4";
var EmoticonHappy = "\uF1F5";
var EmoticonNeutral = "\uF1F6";
var EmoticonPoop = "\uF1F7";
var EmoticonSad = "\uF1F8";
var EmoticonTongue = "\uF1F9";
var Engine = "\uF1FA";
var EngineOutline = "\uF1FB";
var Equal = "\uF1FC";
var EqualBox = "\uF1FD";
var Eraser = "\uF1FE";
var Escalator = "\uF1FF";
var Ethernet = "\uF200";
var EthernetCable = "\uF201";
var EthernetCableOff = "\uF202";
var Etsy = "\uF203";
var Evernote = "\uF204";
var Exclamation = "\uF205";
var ExitToApp = "\uF206";
var Export = "\uF207";
var Eye = "\uF208";
var EyeOff = "\uF209";
var Eyedropper = "\uF20A";
var EyedropperVariant = "\uF20B";
var Facebook = "\uF20C";
var FacebookBox = "\uF20D";
var FacebookMessenger = "\uF20E";
var Factory = "\uF20F";
var Fan = "\uF210";
var FastForward = "\uF211";
var Fax = "\uF212";
var Ferry = "\uF213";
var File = "\uF214";
var FileChart = "\uF215";
var FileCheck = "\uF216";
var FileCloud = "\uF217";
var FileDelimited = "\uF218";
var FileDocument = "\uF219";
var FileDocumentBox = "\uF21A";
var FileExcel = "\uF21B";
var FileExcelBox = "\uF21C";
var FileExport = "\uF21D";
var FileFind = "\uF21E";
var FileImage = "\uF21F";
var FileImport = "\uF220";
var FileLock = "\uF221";
var FileMultiple = "\uF222";
var FileMusic = "\uF223";
var FileOutline = "\uF224";
var FilePdf = "\uF225";
var FilePdfBox = "\uF226";
var FilePowerpoint = "\uF227";
var FilePowerpointBox = "\uF228";
var FilePresentationBox = "\uF229";
var FileSend = "\uF22A";
var FileVideo = "\uF22B";
var FileWord = "\uF22C";
var FileWordBox = "\uF22D";
var FileXml = "\uF22E";
var Film = "\uF22F";
var Filmstrip = "\uF230";
var FilmstripOff = "\uF231";
var Filter = "\uF232";
var FilterOutline = "\uF233";
var FilterRemove = "\uF234";
var FilterRemoveOutline = "\uF235";
var FilterVariant = "\uF236";
var Fingerprint = "\uF237";
var Fire = "\uF238";
var Firefox = "\uF239";
var Fish = "\uF23A";
var Flag = "\uF23B";
var FlagCheckered = "\uF23C";
var FlagOutline = "\uF23D";
var FlagVariantOutline = "\uF23E";
var FlagTriangle = "\uF23F";
var FlagVariant = "\uF240";
var Flash = "\uF241";
var FlashAuto = "\uF242";
var FlashOff = "\uF243";
var Flashlight = "\uF244";
var FlashlightOff = "\uF245";
var Flattr = "\uF246";
var FlipToBack = "\uF247";
var FlipToFront = "\uF248";
var Floppy = "\uF249";
var Flower = "\uF24A";
var Folder = "\uF24B";
var FolderAccount = "\uF24C";
var FolderDownload = "\uF24D";
var FolderGoogleDrive = "\uF24E";
var FolderImage = "\uF24F";
var FolderLock = "\uF250";
var FolderLockOpen = "\uF251";
var FolderMove = "\uF252";
var FolderMultiple = "\uF253";
var FolderMultipleImage = "\uF254";
var FolderMultipleOutline = "\uF255";
var FolderOutline = "\uF256";
var FolderPlus = "\uF257";
var FolderRemove = "\uF258";
var FolderUpload = "\uF259";
var Food = "\uF25A";
var FoodApple = "\uF25B";
var FoodVariant = "\uF25C";
var Football = "\uF25D";
var FootballAustralian = "\uF25E";
var FootballHelmet = "\uF25F";
var FormatAlignCenter = "\uF260";
var FormatAlignJustify = "\uF261";
var FormatAlignLeft = "\uF262";
var FormatAlignRight = "\uF263";
var FormatBold = "\uF264";
var FormatClear = "\uF265";
var FormatColorFill = "\uF266";
var FormatFloatCenter = "\uF267";
var FormatFloatLeft = "\uF268";
var FormatFloatNone = "\uF269";
var FormatFloatRight = "\uF26A";
var FormatHeader1 = "\uF26B";
var FormatHeader2 = "\uF26C";
var FormatHeader3 = "\uF26D";
var FormatHeader4 = "\uF26E";
var FormatHeader5 = "\uF26F";
var FormatHeader6 = "\uF270";
var FormatHeaderDecrease = "\uF271";
var FormatHeaderEqual = "\uF272";
var FormatHeaderIncrease = "\uF273";
var FormatHeaderPound = "\uF274";
var FormatIndentDecrease = "\uF275";
var FormatIndentIncrease = "\uF276";
var FormatItalic = "\uF277";
var FormatLineSpacing = "\uF278";
var FormatListBulleted = "\uF279";
var FormatListBulletedType = "\uF27A";
var FormatListNumbers = "\uF27B";
var FormatPaint = "\uF27C";
var FormatParagraph = "\uF27D";
var FormatQuoteClose = "\uF27E";
var FormatSize = "\uF27F";
var FormatStrikethrough = "\uF280";
var FormatStrikethroughVariant = "\uF281";
var FormatSubscript = "\uF282";
var FormatSuperscript = "\uF283";
var FormatText = "\uF284";
var FormatTextdirectionLToR = "\uF285";
var FormatTextdirectionRToL = "\uF286";
var FormatUnderline = "\uF287";
var FormatWrapInline = "\uF288";
var FormatWrapSquare = "\uF289";
var FormatWrapTight = "\uF28A";
var FormatWrapTopBottom = "\uF28B";
var Forum = "\uF28C";
var Forward = "\uF28D";
var Foursquare = "\uF28E";
var Fridge = "\uF28F";
var FridgeFilled = "\uF290";
var FridgeFilledBottom = "\uF291";
var FridgeFilledTop = "\uF292";
var Fullscreen = "\uF293";
var FullscreenExit = "\uF294";
var Function = "\uF295";
var Gamepad = "\uF296";
var GamepadVariant = "\uF297";
var GasStation = "\uF298";
var Gate = "\uF299";
var Gauge = "\uF29A";
var Gavel = "\uF29B";
var GenderFemale = "\uF29C";
var GenderMale = "\uF29D";
var GenderMaleFemale = "\uF29E";
var GenderTransgender = "\uF29F";
var Ghost = "\uF2A0";
var Gift = "\uF2A1";
var Git = "\uF2A2";
var GithubBox = "\uF2A3";
var GithubCircle = "\uF2A4";
var GlassFlute = "\uF2A5";
var GlassMug = "\uF2A6";
var GlassStange = "\uF2A7";
var GlassTulip = "\uF2A8";
var Glassdoor = "\uF2A9";
var Glasses = "\uF2AA";
var Gmail = "\uF2AB";
var Gnome = "\uF2AC";
var Google = "\uF2AD";
var GoogleCardboard = "\uF2AE";
var GoogleChrome = "\uF2AF";
var GoogleCircles = "\uF2B0";
var GoogleCirclesCommunities = "\uF2B1";
var GoogleCirclesExtended = "\uF2B2";
var GoogleCirclesGroup = "\uF2B3";
var GoogleController = "\uF2B4";
var GoogleControllerOff = "\uF2B5";
var GoogleDrive = "\uF2B6";
var GoogleEarth = "\uF2B7";
var GoogleGlass = "\uF2B8";
var GoogleNearby = "\uF2B9";
var GooglePages = "\uF2BA";
var GooglePhysicalWeb = "\uF2BB";
var GooglePlay = "\uF2BC";
var GooglePlus = "\uF2BD";
var GooglePlusBox = "\uF2BE";
var GoogleTranslate = "\uF2BF";
var GoogleWallet = "\uF2C0";
var Grid = "\uF2C1";
var GridOff = "\uF2C2";
var Group = "\uF2C3";
var GuitarElectric = "\uF2C4";
var GuitarPick = "\uF2C5";
var GuitarPickOutline = "\uF2C6";
var HandPointingRight = "\uF2C7";
var Hanger = "\uF2C8";
var GoogleHangouts = "\uF2C9";
var Harddisk = "\uF2CA";
var Headphones = "\uF2CB";
var HeadphonesBox = "\uF2CC";
var HeadphonesSettings = "\uF2CD";
var Headset = "\uF2CE";
var HeadsetDock = "\uF2CF";
var HeadsetOff = "\uF2D0";
var Heart = "\uF2D1";
var HeartBox = "\uF2D2";
var HeartBoxOutline = "\uF2D3";
var HeartBroken = "\uF2D4";
var HeartOutline = "\uF2D5";
var Help = "\uF2D6";
var HelpCircle = "\uF2D7";
var Hexagon = "\uF2D8";
var HexagonOutline = "\uF2D9";
var History = "\uF2DA";
var Hololens = "\uF2DB";
var Home = "\uF2DC";
var HomeModern = "\uF2DD";
var HomeVariant = "\uF2DE";
var Hops = "\uF2DF";
var Hospital = "\uF2E0";
var HospitalBuilding = "\uF2E1";
var HospitalMarker = "\uF2E2";
var Hotel = "\uF2E3";
var Houzz = "\uF2E4";
var HouzzBox = "\uF2E5";
var Human = "\uF2E6";
var HumanChild = "\uF2E7";
var HumanMaleFemale = "\uF2E8";
var Image = "\uF2E9";
var ImageAlbum = "\uF2EA";
var ImageArea = "\uF2EB";
var ImageAreaClose = "\uF2EC";
var ImageBroken = "\uF2ED";
var ImageBrokenVariant = "\uF2EE";
var ImageFilter = "\uF2EF";
var ImageFilterBlackWhite = "\uF2F0";
var ImageFilterCenterFocus = "\uF2F1";
var ImageFilterCenterFocusWeak = "\uF2F2";
var ImageFilterDrama = "\uF2F3";
var ImageFilterFrames = "\uF2F4";
var ImageFilterHdr = "\uF2F5";
var ImageFilterNone = "\uF2F6";
var ImageFilterTiltShift = "\uF2F7";
var ImageFilterVintage = "\uF2F8";
var ImageMultiple = "\uF2F9";
var Import = "\uF2FA";
var InboxArrowDown = "\uF2FB";
var Information = "\uF2FC";
var InformationOutline = "\uF2FD";
var Instagram = "\uF2FE";
var Instapaper = "\uF2FF";
var InternetExplorer = "\uF300";
var InvertColors = "\uF301";
var Jeepney = "\uF302";
var Jira = "\uF303";
var Jsfiddle = "\uF304";
var Keg = "\uF305";
var Key = "\uF306";
var KeyChange = "\uF307";
var KeyMinus = "\uF308";
var KeyPlus = "\uF309";
var KeyRemove = "\uF30A";
var KeyVariant = "\uF30B";
var Keyboard = "\uF30C";
var KeyboardBackspace = "\uF30D";
var KeyboardCaps = "\uF30E";
var KeyboardClose = "\uF30F";
var KeyboardOff = "\uF310";
var KeyboardReturn = "\uF311";
var KeyboardTab = "\uF312";
var KeyboardVariant = "\uF313";
var Kodi = "\uF314";
var Label = "\uF315";
var LabelOutline = "\uF316";
var Lan = "\uF317";
var LanConnect = "\uF318";
var LanDisconnect = "\uF319";
var LanPending = "\uF31A";
var LanguageCsharp = "\uF31B";
var LanguageCss3 = "\uF31C";
var LanguageHtml5 = "\uF31D";
var LanguageJavascript = "\uF31E";
var LanguagePhp = "\uF31F";
var LanguagePython = "\uF320";
var LanguagePythonText = "\uF321";
var Laptop = "\uF322";
var LaptopChromebook = "\uF323";
var LaptopMac = "\uF324";
var LaptopWindows = "\uF325";
var Lastfm = "\uF326";
var Launch = "\uF327";
var Layers = "\uF328";
var LayersOff = "\uF329";
var Leaf = "\uF32A";
var LedOff = "\uF32B";
var LedOn = "\uF32C";
var LedOutline = "\uF32D";
var LedVariantOff = "\uF32E";
var LedVariantOn = "\uF32F";
var LedVariantOutline = "\uF330";
var Library = "\uF331";
var LibraryBooks = "\uF332";
var LibraryMusic = "\uF333";
var LibraryPlus = "\uF334";
var Lightbulb = "\uF335";
var LightbulbOutline = "\uF336";
var Link = "\uF337";
var LinkOff = "\uF338";
var LinkVariant = "\uF339";
var LinkVariantOff = "\uF33A";
var Linkedin = "\uF33B";
var LinkedinBox = "\uF33C";
var Linux = "\uF33D";
var Lock = "\uF33E";
var LockOpen = "\uF33F";
var LockOpenOutline = "\uF340";
var LockOutline = "\uF341";
var Login = "\uF342";
var Logout = "\uF343";
var Looks = "\uF344";
var Loupe = "\uF345";
var Lumx = "\uF346";
var Magnet = "\uF347";
var MagnetOn = "\uF348";
var Magnify = "\uF349";
var MagnifyMinus = "\uF34A";
var MagnifyPlus = "\uF34B";
var MailRu = "\uF34C";
var Map = "\uF34D";
var MapMarker = "\uF34E";
var MapMarkerCircle = "\uF34F";
var MapMarkerMultiple = "\uF350";
var MapMarkerOff = "\uF351";
var MapMarkerRadius = "\uF352";
var Margin = "\uF353";
var Markdown = "\uF354";
var MarkerCheck = "\uF355";
var GlassCocktail = "\uF356";
var MaterialUi = "\uF357";
var MathCompass = "\uF358";
var Maxcdn = "\uF359";
var Medium = "\uF35A";
var Memory = "\uF35B";
var Menu = "\uF35C";
var MenuDown = "\uF35D";
var MenuLeft = "\uF35E";
var MenuRight = "\uF35F";
var MenuUp = "\uF360";
var Message = "\uF361";
var MessageAlert = "\uF362";
var MessageDraw = "\uF363";
var MessageImage = "\uF364";
var MessageOutline = "\uF365";
var MessageProcessing = "\uF366";
var MessageReply = "\uF367";
var MessageReplyText = "\uF368";
var MessageText = "\uF369";
var MessageTextOutline = "\uF36A";
var MessageVideo = "\uF36B";
var Microphone = "\uF36C";
var MicrophoneOff = "\uF36D";
var MicrophoneOutline = "\uF36E";
var MicrophoneSettings = "\uF36F";
var MicrophoneVariant = "\uF370";
var MicrophoneVariantOff = "\uF371";
var Microsoft = "\uF372";
var Minecraft = "\uF373";
var Minus = "\uF374";
var MinusBox = "\uF375";
var MinusCircle = "\uF376";
var MinusCircleOutline = "\uF377";
var MinusNetwork = "\uF378";
var Monitor = "\uF379";
var MonitorMultiple = "\uF37A";
var More = "\uF37B";
var Motorbike = "\uF37C";
var Mouse = "\uF37D";
var MouseOff = "\uF37E";
var MouseVariant = "\uF37F";
var MouseVariantOff = "\uF380";
var Movie = "\uF381";
var Multiplication = "\uF382";
var MultiplicationBox = "\uF383";
var MusicBox = "\uF384";
var MusicBoxOutline = "\uF385";
var MusicCircle = "\uF386";
var MusicNote = "\uF387";
var MusicNoteEighth = "\uF388";
var MusicNoteHalf = "\uF389";
var MusicNoteOff = "\uF38A";
var MusicNoteQuarter = "\uF38B";
var MusicNoteSixteenth = "\uF38C";
var MusicNoteWhole = "\uF38D";
var Nature = "\uF38E";
var NaturePeople = "\uF38F";
var Navigation = "\uF390";
var Needle = "\uF391";
var SmokeDetector = "\uF392";
var Thermostat = "\uF393";
var NewBox = "\uF394";
var Newspaper = "\uF395";
var Nfc = "\uF396";
var NfcTap = "\uF397";
var NfcVariant = "\uF398";
var Nodejs = "\uF399";
var Note = "\uF39A";
var NoteOutline = "\uF39B";
var NotePlus = "\uF39C";
var NotePlusOutline = "\uF39D";
var NoteText = "\uF39E";
var NotificationClearAll = "\uF39F";
var Numeric = "\uF3A0";
var Numeric0Box = "\uF3A1";
var Numeric0BoxMultipleOutline = "\uF3A2";
var Numeric0BoxOutline = "\uF3A3";
var Numeric1Box = "\uF3A4";
var Numeric1BoxMultipleOutline = "\uF3A5";
var Numeric1BoxOutline = "\uF3A6";
var Numeric2Box = "\uF3A7";
var Numeric2BoxMultipleOutline = "\uF3A8";
var Numeric2BoxOutline = "\uF3A9";
var Numeric3Box = "\uF3AA";
var Numeric3BoxMultipleOutline = "\uF3AB";
var Numeric3BoxOutline = "\uF3AC";
var Numeric4Box = "\uF3AD";
var Numeric4BoxMultipleOutline = "\uF3AE";
var Numeric4BoxOutline = "\uF3AF";
var Numeric5Box = "\uF3B0";
var Numeric5BoxMultipleOutline = "\uF3B1";
var Numeric5BoxOutline = "\uF3B2";
var Numeric6Box = "\uF3B3";
var Numeric6BoxMultipleOutline = "\uF3B4";
var Numeric6BoxOutline = "\uF3B5";
var Numeric7Box = "\uF3B6";
var Numeric7BoxMultipleOutline = "\uF3B7";
var Numeric7BoxOutline = "\uF3B8";
var Numeric8Box = "\uF3B9";
var Numeric8BoxMultipleOutline = "\uF3BA";
var Numeric8BoxOutline = "\uF3BB";
var Numeric9Box = "\uF3BC";
var Numeric9BoxMultipleOutline = "\uF3BD";
var Numeric9BoxOutline = "\uF3BE";
var Numeric9PlusBox = "\uF3BF";
var Numeric9PlusBoxMultipleOutline = "\uF3C0";
var Numeric9PlusBoxOutline = "\uF3C1";
var Nutrition = "\uF3C2";
var Octagon = "\uF3C3";
var OctagonOutline = "\uF3C4";
var Odnoklassniki = "\uF3C5";
var Office = "\uF3C6";
var Oil = "\uF3C7";
var OilTemperature = "\uF3C8";
var Omega = "\uF3C9";
var Onedrive = "\uF3CA";
var OpenInApp = "\uF3CB";
var OpenInNew = "\uF3CC";
var Openid = "\uF3CD";
var Opera = "\uF3CE";
var Ornament = "\uF3CF";
var OrnamentVariant = "\uF3D0";
var InboxArrowUp = "\uF3D1";
var Owl = "\uF3D2";
var Package = "\uF3D3";
var PackageDown = "\uF3D4";
var PackageUp = "\uF3D5";
var PackageVariant = "\uF3D6";
var PackageVariantClosed = "\uF3D7";
var Palette = "\uF3D8";
var PaletteAdvanced = "\uF3D9";
var Panda = "\uF3DA";
var Pandora = "\uF3DB";
var Panorama = "\uF3DC";
var PanoramaFisheye = "\uF3DD";
var PanoramaHorizontal = "\uF3DE";
var PanoramaVertical = "\uF3DF";
var PanoramaWideAngle = "\uF3E0";
var PaperCutVertical = "\uF3E1";
var Paperclip = "\uF3E2";
var Parking = "\uF3E3";
var Pause = "\uF3E4";
var PauseCircle = "\uF3E5";
var PauseCircleOutline = "\uF3E6";
var PauseOctagon = "\uF3E7";
var PauseOctagonOutline = "\uF3E8";
var Paw = "\uF3E9";
var Pen = "\uF3EA";
var Pencil = "\uF3EB";
var PencilBox = "\uF3EC";
var PencilBoxOutline = "\uF3ED";
var PencilLock = "\uF3EE";
var PencilOff = "\uF3EF";
var Percent = "\uF3F0";
var Pharmacy = "\uF3F1";
var Phone = "\uF3F2";
var PhoneBluetooth = "\uF3F3";
var PhoneForward = "\uF3F4";
var PhoneHangup = "\uF3F5";
var PhoneInTalk = "\uF3F6";
var PhoneIncoming = "\uF3F7";
var PhoneLock = "\uF3F8";
var PhoneLog = "\uF3F9";
var PhoneMissed = "\uF3FA";
var PhoneOutgoing = "\uF3FB";
var PhonePaused = "\uF3FC";
var PhoneSettings = "\uF3FD";
var PhoneVoip = "\uF3FE";
var Pi = "\uF3FF";
var PiBox = "\uF400";
var Pig = "\uF401";
var Pill = "\uF402";
var Pin = "\uF403";
var PinOff = "\uF404";
var PineTree = "\uF405";
var PineTreeBox = "\uF406";
var Pinterest = "\uF407";
var PinterestBox = "\uF408";
var Pizza = "\uF409";
var Play = "\uF40A";
var PlayBoxOutline = "\uF40B";
var PlayCircle = "\uF40C";
var PlayCircleOutline = "\uF40D";
var PlayPause = "\uF40E";
var PlayProtectedContent = "\uF40F";
var PlaylistMinus = "\uF410";
var PlaylistPlay = "\uF411";
var PlaylistPlus = "\uF412";
var PlaylistRemove = "\uF413";
var Playstation = "\uF414";
var Plus = "\uF415";
var PlusBox = "\uF416";
var PlusCircle = "\uF417";
var PlusCircleMultipleOutline = "\uF418";
var PlusCircleOutline = "\uF419";
var PlusNetwork = "\uF41A";
var PlusOne = "\uF41B";
var Pocket = "\uF41C";
var Pokeball = "\uF41D";
var Polaroid = "\uF41E";
var Poll = "\uF41F";
var PollBox = "\uF420";
var Polymer = "\uF421";
var Popcorn = "\uF422";
var Pound = "\uF423";
var PoundBox = "\uF424";
var Power = "\uF425";
var PowerSettings = "\uF426";
var PowerSocket = "\uF427";
var Presentation = "\uF428";
var PresentationPlay = "\uF429";
var Printer = "\uF42A";
var Printer3D = "\uF42B";
var PrinterAlert = "\uF42C";
var ProfessionalHexagon = "\uF42D";
var Projector = "\uF42E";
var ProjectorScreen = "\uF42F";
var Pulse = "\uF430";
var Puzzle = "\uF431";
var Qrcode = "\uF432";
var QrcodeScan = "\uF433";
var Quadcopter = "\uF434";
var QualityHigh = "\uF435";
var Quicktime = "\uF436";
var Radar = "\uF437";
var Radiator = "\uF438";
var Radio = "\uF439";
var RadioHandheld = "\uF43A";
var RadioTower = "\uF43B";
var Radioactive = "\uF43C";
var RadioboxBlank = "\uF43D";
var RadioboxMarked = "\uF43E";
var Raspberrypi = "\uF43F";
var RayEnd = "\uF440";
var RayEndArrow = "\uF441";
var RayStart = "\uF442";
var RayStartArrow = "\uF443";
var RayStartEnd = "\uF444";
var RayVertex = "\uF445";
var Lastpass = "\uF446";
var Read = "\uF447";
var YoutubeTv = "\uF448";
var Receipt = "\uF449";
var Record = "\uF44A";
var RecordRec = "\uF44B";
var Recycle = "\uF44C";
var Reddit = "\uF44D";
var Redo = "\uF44E";
var RedoVariant = "\uF44F";
var Refresh = "\uF450";
var Regex = "\uF451";
var RelativeScale = "\uF452";
var Reload = "\uF453";
var Remote = "\uF454";
var RenameBox = "\uF455";
var Repeat = "\uF456";
var RepeatOff = "\uF457";
var RepeatOnce = "\uF458";
var Replay = "\uF459";
var Reply = "\uF45A";
var ReplyAll = "\uF45B";
var Reproduction = "\uF45C";
var ResizeBottomRight = "\uF45D";
var Responsive = "\uF45E";
var Rewind = "\uF45F";
var Ribbon = "\uF460";
var Road = "\uF461";
var RoadVariant = "\uF462";
var Rocket = "\uF463";
var Rotate3D = "\uF464";
var RotateLeft = "\uF465";
var RotateLeftVariant = "\uF466";
var RotateRight = "\uF467";
var RotateRightVariant = "\uF468";
var RouterWireless = "\uF469";
var Routes = "\uF46A";
var Rss = "\uF46B";
var RssBox = "\uF46C";
var Ruler = "\uF46D";
var RunFast = "\uF46E";
var Sale = "\uF46F";
var Satellite = "\uF470";
var SatelliteVariant = "\uF471";
var Scale = "\uF472";
var ScaleBathroom = "\uF473";
var School = "\uF474";
var ScreenRotation = "\uF475";
var ScreenRotationLock = "\uF476";
var Screwdriver = "\uF477";
var Script = "\uF478";
var Sd = "\uF479";
var Seal = "\uF47A";
var SeatFlat = "\uF47B";
var SeatFlatAngled = "\uF47C";
var SeatIndividualSuite = "\uF47D";
var SeatLegroomExtra = "\uF47E";
var SeatLegroomNormal = "\uF47F";
var SeatLegroomReduced = "\uF480";
var SeatReclineExtra = "\uF481";
var SeatReclineNormal = "\uF482";
var Security = "\uF483";
var SecurityNetwork = "\uF484";
var Select = "\uF485";
var SelectAll = "\uF486";
var SelectInverse = "\uF487";
var SelectOff = "\uF488";
var Selection = "\uF489";
var Send = "\uF48A";
var Server = "\uF48B";
var ServerMinus = "\uF48C";
var ServerNetwork = "\uF48D";
var ServerNetworkOff = "\uF48E";
var ServerOff = "\uF48F";
var ServerPlus = "\uF490";
var ServerRemove = "\uF491";
var ServerSecurity = "\uF492";
var Settings = "\uF493";
var SettingsBox = "\uF494";
var ShapePlus = "\uF495";
var Share = "\uF496";
var ShareVariant = "\uF497";
var Shield = "\uF498";
var ShieldOutline = "\uF499";
var Shopping = "\uF49A";
var ShoppingMusic = "\uF49B";
var Shredder = "\uF49C";
var Shuffle = "\uF49D";
var ShuffleDisabled = "\uF49E";
var ShuffleVariant = "\uF49F";
var Sigma = "\uF4A0";
var SignCaution = "\uF4A1";
var Signal = "\uF4A2";
var Silverware = "\uF4A3";
var SilverwareFork = "\uF4A4";
var SilverwareSpoon = "\uF4A5";
var SilverwareVariant = "\uF4A6";
var Sim = "\uF4A7";
var SimAlert = "\uF4A8";
var SimOff = "\uF4A9";
var Sitemap = "\uF4AA";
var SkipBackward = "\uF4AB";
var SkipForward = "\uF4AC";
var SkipNext = "\uF4AD";
var SkipPrevious = "\uF4AE";
var Skype = "\uF4AF";
var SkypeBusiness = "\uF4B0";
var Slack = "\uF4B1";
var Sleep = "\uF4B2";
var SleepOff = "\uF4B3";
var Smoking = "\uF4B4";
var SmokingOff = "\uF4B5";
var Snapchat = "\uF4B6";
var Snowman = "\uF4B7";
var Soccer = "\uF4B8";
var Sofa = "\uF4B9";
var Sort = "\uF4BA";
var SortAlphabetical = "\uF4BB";
var SortAscending = "\uF4BC";
var SortDescending = "\uF4BD";
var SortNumeric = "\uF4BE";
var SortVariant = "\uF4BF";
var Soundcloud = "\uF4C0";
var SourceFork = "\uF4C1";
var SourcePull = "\uF4C2";
var Speaker = "\uF4C3";
var SpeakerOff = "\uF4C4";
var Speedometer = "\uF4C5";
var Spellcheck = "\uF4C6";
var Spotify = "\uF4C7";
var Spotlight = "\uF4C8";
var SpotlightBeam = "\uF4C9";
var SquareInc = "\uF4CA";
var SquareIncCash = "\uF4CB";
var StackOverflow = "\uF4CC";
var Stairs = "\uF4CD";
var Star = "\uF4CE";
var StarCircle = "\uF4CF";
var StarHalf = "\uF4D0";
var StarOff = "\uF4D1";
var StarOutline = "\uF4D2";
var Steam = "\uF4D3";
var Steering = "\uF4D4";
var StepBackward = "\uF4D5";
var StepBackward2 = "\uF4D6";
var StepForward = "\uF4D7";
var StepForward2 = "\uF4D8";
var Stethoscope = "\uF4D9";
var Stocking = "\uF4DA";
var Stop = "\uF4DB";
var Store = "\uF4DC";
var Store24Hour = "\uF4DD";
var Stove = "\uF4DE";
var SubwayVariant = "\uF4DF";
var Sunglasses = "\uF4E0";
var SwapHorizontal = "\uF4E1";
var SwapVertical = "\uF4E2";
var Swim = "\uF4E3";
var Switch = "\uF4E4";
var Sword = "\uF4E5";
var Sync = "\uF4E6";
var SyncAlert = "\uF4E7";
var SyncOff = "\uF4E8";
var Tab = "\uF4E9";
var TabUnselected = "\uF4EA";
var Table = "\uF4EB";
var TableColumnPlusAfter = "\uF4EC";
var TableColumnPlusBefore = "\uF4ED";
var TableColumnRemove = "\uF4EE";
var TableColumnWidth = "\uF4EF";
var TableEdit = "\uF4F0";
var TableLarge = "\uF4F1";
var TableRowHeight = "\uF4F2";
var TableRowPlusAfter = "\uF4F3";
var TableRowPlusBefore = "\uF4F4";
var TableRowRemove = "\uF4F5";
var Tablet = "\uF4F6";
var TabletAndroid = "\uF4F7";
var TabletIpad = "\uF4F8";
var Tag = "\uF4F9";
var TagFaces = "\uF4FA";
var TagMultiple = "\uF4FB";
var TagOutline = "\uF4FC";
var TagTextOutline = "\uF4FD";
var Target = "\uF4FE";
var Taxi = "\uF4FF";
var Teamviewer = "\uF500";
var Telegram = "\uF501";
var Television = "\uF502";
var TelevisionGuide = "\uF503";
var TemperatureCelsius = "\uF504";
var TemperatureFahrenheit = "\uF505";
var TemperatureKelvin = "\uF506";
var Tennis = "\uF507";
var Tent = "\uF508";
var Terrain = "\uF509";
var TextToSpeech = "\uF50A";
var TextToSpeechOff = "\uF50B";
var Texture = "\uF50C";
var Theater = "\uF50D";
var ThemeLightDark = "\uF50E";
var Thermometer = "\uF50F";
var ThermometerLines = "\uF510";
var ThumbDown = "\uF511";
var ThumbDownOutline = "\uF512";
var ThumbUp = "\uF513";
var ThumbUpOutline = "\uF514";
var ThumbsUpDown = "\uF515";
var Ticket = "\uF516";
var TicketAccount = "\uF517";
var TicketConfirmation = "\uF518";
var Tie = "\uF519";
var Timelapse = "\uF51A";
var Timer = "\uF51B";
var Timer10 = "\uF51C";
var Timer3 = "\uF51D";
var TimerOff = "\uF51E";
var TimerSand = "\uF51F";
var Timetable = "\uF520";
var ToggleSwitch = "\uF521";
var ToggleSwitchOff = "\uF522";
var Tooltip = "\uF523";
var TooltipEdit = "\uF524";
var TooltipImage = "\uF525";
var TooltipOutline = "\uF526";
var TooltipOutlinePlus = "\uF527";
var TooltipText = "\uF528";
var ToothOutline = "\uF529";
var Tor = "\uF52A";
var TrafficLight = "\uF52B";
var Train = "\uF52C";
var Tram = "\uF52D";
var Transcribe = "\uF52E";
var TranscribeClose = "\uF52F";
var Transfer = "\uF530";
var Tree = "\uF531";
var Trello = "\uF532";
var TrendingDown = "\uF533";
var TrendingNeutral = "\uF534";
var TrendingUp = "\uF535";
var Triangle = "\uF536";
var TriangleOutline = "\uF537";
var Trophy = "\uF538";
var TrophyAward = "\uF539";
var TrophyOutline = "\uF53A";
var TrophyVariant = "\uF53B";
var TrophyVariantOutline = "\uF53C";
var Truck = "\uF53D";
var TruckDelivery = "\uF53E";
var TshirtCrewOutline = "\uF53F";
var TshirtVOutline = "\uF540";
var Tumblr = "\uF541";
var TumblrReblog = "\uF542";
var Twitch = "\uF543";
var Twitter = "\uF544";
var TwitterBox = "\uF545";
var TwitterCircle = "\uF546";
var TwitterRetweet = "\uF547";
var Ubuntu = "\uF548";
var Umbraco = "\uF549";
var Umbrella = "\uF54A";
var UmbrellaOutline = "\uF54B";
var Undo = "\uF54C";
var UndoVariant = "\uF54D";
var UnfoldLessHorizontal = "\uF54E";
var UnfoldMoreHorizontal = "\uF54F";
var Ungroup = "\uF550";
var Untappd = "\uF551";
var Upload = "\uF552";
var Usb = "\uF553";
var VectorArrangeAbove = "\uF554";
var VectorArrangeBelow = "\uF555";
var VectorCircle = "\uF556";
var VectorCircleVariant = "\uF557";
var VectorCombine = "\uF558";
var VectorCurve = "\uF559";
var VectorDifference = "\uF55A";
var VectorDifferenceAb = "\uF55B";
var VectorDifferenceBa = "\uF55C";
var VectorIntersection = "\uF55D";
var VectorLine = "\uF55E";
var VectorPoint = "\uF55F";
var VectorPolygon = "\uF560";
var VectorPolyline = "\uF561";
var VectorSelection = "\uF562";
var VectorTriangle = "\uF563";
var VectorUnion = "\uF564";
var Verified = "\uF565";
var Vibrate = "\uF566";
var Video = "\uF567";
var VideoOff = "\uF568";
var VideoSwitch = "\uF569";
var ViewAgenda = "\uF56A";
var ViewArray = "\uF56B";
var ViewCarousel = "\uF56C";
var ViewColumn = "\uF56D";
var ViewDashboard = "\uF56E";
var ViewDay = "\uF56F";
var ViewGrid = "\uF570";
var ViewHeadline = "\uF571";
var ViewList = "\uF572";
var ViewModule = "\uF573";
var ViewQuilt = "\uF574";
var ViewStream = "\uF575";
var ViewWeek = "\uF576";
var Vimeo = "\uF577";
var Venmo = "\uF578";
var Vk = "\uF579";
var VkBox = "\uF57A";
var VkCircle = "\uF57B";
var Vlc = "\uF57C";
var Voicemail = "\uF57D";
var VolumeHigh = "\uF57E";
var VolumeLow = "\uF57F";
var VolumeMedium = "\uF580";
var VolumeOff = "\uF581";
var Vpn = "\uF582";
var Walk = "\uF583";
var Wallet = "\uF584";
var WalletGiftcard = "\uF585";
var WalletMembership = "\uF586";
var WalletTravel = "\uF587";
var Wan = "\uF588";
var Watch = "\uF589";
var WatchExport = "\uF58A";
var WatchImport = "\uF58B";
var Water = "\uF58C";
var WaterOff = "\uF58D";
var WaterPercent = "\uF58E";
var WaterPump = "\uF58F";
var WeatherCloudy = "\uF590";
var WeatherFog = "\uF591";
var WeatherHail = "\uF592";
var WeatherLightning = "\uF593";
var WeatherNight = "\uF594";
var WeatherPartlycloudy = "\uF595";
var WeatherPouring = "\uF596";
var WeatherRainy = "\uF597";
var WeatherSnowy = "\uF598";
var WeatherSunny = "\uF599";
var WeatherSunset = "\uF59A";
var WeatherSunsetDown = "\uF59B";
var WeatherSunsetUp = "\uF59C";
var WeatherWindy = "\uF59D";
var WeatherWindyVariant = "\uF59E";
var Web = "\uF59F";
var Webcam = "\uF5A0";
var Weight = "\uF5A1";
var WeightKilogram = "\uF5A2";
var Whatsapp = "\uF5A3";
var WheelchairAccessibility = "\uF5A4";
var WhiteBalanceAuto = "\uF5A5";
var WhiteBalanceIncandescent = "\uF5A6";
var WhiteBalanceIridescent = "\uF5A7";
var WhiteBalanceSunny = "\uF5A8";
var Wifi = "\uF5A9";
var WifiOff = "\uF5AA";
var Wii = "\uF5AB";
var Wikipedia = "\uF5AC";
var WindowClose = "\uF5AD";
var WindowClosed = "\uF5AE";
var WindowMaximize = "\uF5AF";
var WindowMinimize = "\uF5B0";
var WindowOpen = "\uF5B1";
var WindowRestore = "\uF5B2";
var Windows = "\uF5B3";
var Wordpress = "\uF5B4";
var Worker = "\uF5B5";
var Wrap = "\uF5B6";
var Wrench = "\uF5B7";
var Wunderlist = "\uF5B8";
var Xbox = "\uF5B9";
var XboxController = "\uF5BA";
var XboxControllerOff = "\uF5BB";
var Xda = "\uF5BC";
var Xing = "\uF5BD";
var XingBox = "\uF5BE";
var XingCircle = "\uF5BF";
var Xml = "\uF5C0";
var Yeast = "\uF5C1";
var Yelp = "\uF5C2";
var Youtube = "\uF5C3";
var ZipBox = "\uF5C4";
var SurroundSound = "\uF5C5";
var VectorRectangle = "\uF5C6";
var PlaylistCheck = "\uF5C7";
var FormatLineStyle = "\uF5C8";
var FormatLineWeight = "\uF5C9";
var Translate = "\uF5CA";
var Voice = "\uF5CB";
var Opacity = "\uF5CC";
var NearMe = "\uF5CD";
var ClockAlertOutline = "\uF5CE";
var HumanPregnant = "\uF5CF";
var Sticker = "\uF5D0";
var ScaleBalance = "\uF5D1";
var AccountCardDetails = "\uF5D2";
var AccountMultipleMinus = "\uF5D3";
var AirplaneLanding = "\uF5D4";
var AirplaneTakeoff = "\uF5D5";
var AlertCircleOutline = "\uF5D6";
var Altimeter = "\uF5D7";
var Animation = "\uF5D8";
var BookMinus = "\uF5D9";
var BookOpenPageVariant = "\uF5DA";
var BookPlus = "\uF5DB";
var Boombox = "\uF5DC";
var Bullseye = "\uF5DD";
var CommentRemove = "\uF5DE";
var CameraOff = "\uF5DF";
var CheckCircle = "\uF5E0";
var CheckCircleOutline = "\uF5E1";
var Candle = "\uF5E2";
var ChartBubble = "\uF5E3";
var CreditCardOff = "\uF5E4";
var CupOff = "\uF5E5";
var Copyright = "\uF5E6";
var CursorText = "\uF5E7";
var DeleteForever = "\uF5E8";
var DeleteSweep = "\uF5E9";
var DiceD20 = "\uF5EA";
var DiceD4 = "\uF5EB";
var DiceD6 = "\uF5EC";
var DiceD8 = "\uF5ED";
var Disc = "\uF5EE";
var EmailOpenOutline = "\uF5EF";
var EmailVariant = "\uF5F0";
var EvStation = "\uF5F1";
var FoodForkDrink = "\uF5F2";
var FoodOff = "\uF5F3";
var FormatTitle = "\uF5F4";
var GoogleMaps = "\uF5F5";
var HeartPulse = "\uF5F6";
var Highway = "\uF5F7";
var HomeMapMarker = "\uF5F8";
var Incognito = "\uF5F9";
var Kettle = "\uF5FA";
var LockPlus = "\uF5FB";
var LoginVariant = "\uF5FC";
var LogoutVariant = "\uF5FD";
var MusicNoteBluetooth = "\uF5FE";
var MusicNoteBluetoothOff = "\uF5FF";
var PageFirst = "\uF600";
var PageLast = "\uF601";
var PhoneClassic = "\uF602";
var PriorityHigh = "\uF603";
var PriorityLow = "\uF604";
var Qqchat = "\uF605";
var Pool = "\uF606";
var RoundedCorner = "\uF607";
var Rowing = "\uF608";
var Saxophone = "\uF609";
var SignalVariant = "\uF60A";
var StackExchange = "\uF60B";
var SubdirectoryArrowLeft = "\uF60C";
var SubdirectoryArrowRight = "\uF60D";
var Textbox = "\uF60E";
var Violin = "\uF60F";
var VisualStudio = "\uF610";
var Wechat = "\uF611";
var Watermark = "\uF612";
var FileHidden = "\uF613";
var Application = "\uF614";
var ArrowCollapse = "\uF615";
var ArrowExpand = "\uF616";
var Bowl = "\uF617";
var Bridge = "\uF618";
var Buffer = "\uF619";
var Chip = "\uF61A";
var ContentSaveSettings = "\uF61B";
var Dialpad = "\uF61C";
var Dictionary = "\uF61D";
var FormatHorizontalAlignCenter = "\uF61E";
var FormatHorizontalAlignLeft = "\uF61F";
var FormatHorizontalAlignRight = "\uF620";
var FormatVerticalAlignBottom = "\uF621";
var FormatVerticalAlignCenter = "\uF622";
var FormatVerticalAlignTop = "\uF623";
var Hackernews = "\uF624";
var HelpCircleOutline = "\uF625";
var Json = "\uF626";
var Lambda = "\uF627";
var Matrix = "\uF628";
var Meteor = "\uF629";
var Mixcloud = "\uF62A";
var SigmaLower = "\uF62B";
var SourceBranch = "\uF62C";
var SourceMerge = "\uF62D";
var Tune = "\uF62E";
var Webhook = "\uF62F";
var AccountSettings = "\uF630";
var AccountDetails = "\uF631";
var AppleKeyboardCaps = "\uF632";
var AppleKeyboardCommand = "\uF633";
var AppleKeyboardControl = "\uF634";
var AppleKeyboardOption = "\uF635";
var AppleKeyboardShift = "\uF636";
var BoxShadow = "\uF637";
var Cards = "\uF638";
var CardsOutline = "\uF639";
var CardsPlayingOutline = "\uF63A";
var CheckboxMultipleBlankCircle = "\uF63B";
var CheckboxMultipleBlankCircleOutline = "\uF63C";
var CheckboxMultipleMarkedCircle = "\uF63D";
var CheckboxMultipleMarkedCircleOutline = "\uF63E";
var CloudSync = "\uF63F";
var Collage = "\uF640";
var DirectionsFork = "\uF641";
var EraserVariant = "\uF642";
var Face = "\uF643";
var FaceProfile = "\uF644";
var FileTree = "\uF645";
var FormatAnnotationPlus = "\uF646";
var GasCylinder = "\uF647";
var GreasePencil = "\uF648";
var HumanFemale = "\uF649";
var HumanGreeting = "\uF64A";
var HumanHandsdown = "\uF64B";
var HumanHandsup = "\uF64C";
var HumanMale = "\uF64D";
var InformationVariant = "\uF64E";
var LeadPencil = "\uF64F";
var MapMarkerMinus = "\uF650";
var MapMarkerPlus = "\uF651";
var Marker = "\uF652";
var MessagePlus = "\uF653";
var Microscope = "\uF654";
var MoveResize = "\uF655";
var MoveResizeVariant = "\uF656";
var PawOff = "\uF657";
var PhoneMinus = "\uF658";
var PhonePlus = "\uF659";
var Pot = "\uF65A";
var PotMix = "\uF65B";
var SerialPort = "\uF65C";
var ShapeCirclePlus = "\uF65D";
var ShapePolygonPlus = "\uF65E";
var ShapeRectanglePlus = "\uF65F";
var ShapeSquarePlus = "\uF660";
var SkipNextCircle = "\uF661";
var SkipNextCircleOutline = "\uF662";
var SkipPreviousCircle = "\uF663";
var SkipPreviousCircleOutline = "\uF664";
var Spray = "\uF665";
var StopCircle = "\uF666";
var StopCircleOutline = "\uF667";
var TestTube = "\uF668";
var TextShadow = "\uF669";
var TuneVertical = "\uF66A";
var CartOff = "\uF66B";
var ChartGantt = "\uF66C";
var ChartScatterplotHexbin = "\uF66D";
var ChartTimeline = "\uF66E";
var Discord = "\uF66F";
var FileRestore = "\uF670";
var LanguageC = "\uF671";
var LanguageCpp = "\uF672";
var Xaml = "\uF673";
var Bandcamp = "\uF674";
var CreditCardPlus = "\uF675";
var Itunes = "\uF676";
var BowTie = "\uF677";
var CalendarRange = "\uF678";
var CurrencyUsdOff = "\uF679";
var FlashRedEye = "\uF67A";
var Oar = "\uF67B";
var Piano = "\uF67C";
var WeatherLightningRainy = "\uF67D";
var WeatherSnowyRainy = "\uF67E";
var YinYang = "\uF67F";
var TowerBeach = "\uF680";
var TowerFire = "\uF681";
var DeleteCircle = "\uF682";
var Dna = "\uF683";
var Hamburger = "\uF684";
var Gondola = "\uF685";
var Inbox = "\uF686";
var ReorderHorizontal = "\uF687";
var ReorderVertical = "\uF688";
var SecurityHome = "\uF689";
var TagHeart = "\uF68A";
var Skull = "\uF68B";
var Solid = "\uF68C";
var AlarmSnooze = "\uF68D";
var BabyBuggy = "\uF68E";
var Beaker = "\uF68F";
var Bomb = "\uF690";
var CalendarQuestion = "\uF691";
var CameraBurst = "\uF692";
var CodeTagsCheck = "\uF693";
var Coins = "\uF694";
var CropRotate = "\uF695";
var DeveloperBoard = "\uF696";
var DoNotDisturb = "\uF697";
var DoNotDisturbOff = "\uF698";
var Douban = "\uF699";
var EmoticonDead = "\uF69A";
var EmoticonExcited = "\uF69B";
var FolderStar = "\uF69C";
var FormatColorText = "\uF69D";
var FormatSection = "\uF69E";
var Gradient = "\uF69F";
var HomeOutline = "\uF6A0";
var MessageBulleted = "\uF6A1";
var MessageBulletedOff = "\uF6A2";
var Nuke = "\uF6A3";
var PowerPlug = "\uF6A4";
var PowerPlugOff = "\uF6A5";
var Publish = "\uF6A6";
var RestoreClock = "\uF6A7";
var Robot = "\uF6A8";
var FormatRotate90 = "\uF6A9";
var Scanner = "\uF6AA";
var Subway = "\uF6AB";
var TimerSandEmpty = "\uF6AC";
var TransitTransfer = "\uF6AD";
var Unity = "\uF6AE";
var Update = "\uF6AF";
var WatchVibrate = "\uF6B0";
var Angular = "\uF6B1";
var Dolby = "\uF6B2";
var Emby = "\uF6B3";
var Lamp = "\uF6B4";
var MenuDownOutline = "\uF6B5";
var MenuUpOutline = "\uF6B6";
var NoteMultiple = "\uF6B7";
var NoteMultipleOutline = "\uF6B8";
var Plex = "\uF6B9";
var PlaneShield = "\uF6BA";
var AccountEdit = "\uF6BB";
var AlertDecagram = "\uF6BC";
var AllInclusive = "\uF6BD";
var Angularjs = "\uF6BE";
var ArrowDownBox = "\uF6BF";
var ArrowLeftBox = "\uF6C0";
var ArrowRightBox = "\uF6C1";
var ArrowUpBox = "\uF6C2";
var Asterisk = "\uF6C3";
var BombOff = "\uF6C4";
var Bootstrap = "\uF6C5";
var CardsVariant = "\uF6C6";
var ClipboardFlow = "\uF6C7";
var CloseOutline = "\uF6C8";
var CoffeeOutline = "\uF6C9";
var Contacts = "\uF6CA";
var DeleteEmpty = "\uF6CB";
var EarthBox = "\uF6CC";
var EarthBoxOff = "\uF6CD";
var EmailAlert = "\uF6CE";
var EyeOutline = "\uF6CF";
var EyeOffOutline = "\uF6D0";
var FastForwardOutline = "\uF6D1";
var Feather = "\uF6D2";
var FindReplace = "\uF6D3";
var FlashOutline = "\uF6D4";
var FormatFont = "\uF6D5";
var FormatPageBreak = "\uF6D6";
var FormatPilcrow = "\uF6D7";
var Garage = "\uF6D8";
var GarageOpen = "\uF6D9";
var GithubFace = "\uF6DA";
var GoogleKeep = "\uF6DB";
var GooglePhotos = "\uF6DC";
var HeartHalfFull = "\uF6DD";
var HeartHalf = "\uF6DE";
var HeartHalfOutline = "\uF6DF";
var HexagonMultiple = "\uF6E0";
var Hook = "\uF6E1";
var HookOff = "\uF6E2";
var Infinity = "\uF6E3";
var LanguageSwift = "\uF6E4";
var LanguageTypescript = "\uF6E5";
var LaptopOff = "\uF6E6";
var LightbulbOn = "\uF6E7";
var LightbulbOnOutline = "\uF6E8";
var LockPattern = "\uF6E9";
var Loop = "\uF6EA";
var MagnifyMinusOutline = "\uF6EB";
var MagnifyPlusOutline = "\uF6EC";
var Mailbox = "\uF6ED";
var MedicalBag = "\uF6EE";
var MessageSettings = "\uF6EF";
var MessageSettingsVariant = "\uF6F0";
var MinusBoxOutline = "\uF6F1";
var Network = "\uF6F2";
var DownloadNetwork = "\uF6F3";
var HelpNetwork = "\uF6F4";
var UploadNetwork = "\uF6F5";
var Npm = "\uF6F6";
var Nut = "\uF6F7";
var Octagram = "\uF6F8";
var PageLayoutBody = "\uF6F9";
var PageLayoutFooter = "\uF6FA";
var PageLayoutHeader = "\uF6FB";
var PageLayoutSidebarLeft = "\uF6FC";
var PageLayoutSidebarRight = "\uF6FD";
var PencilCircle = "\uF6FE";
var Pentagon = "\uF6FF";
var PentagonOutline = "\uF700";
var Pillar = "\uF701";
var Pistol = "\uF702";
var PlusBoxOutline = "\uF703";
var PlusOutline = "\uF704";
var Prescription = "\uF705";
var PrinterSettings = "\uF706";
var React = "\uF707";
var Restart = "\uF708";
var RewindOutline = "\uF709";
var Rhombus = "\uF70A";
var RhombusOutline = "\uF70B";
var RobotVacuum = "\uF70C";
var Run = "\uF70D";
var SearchWeb = "\uF70E";
var Shovel = "\uF70F";
var ShovelOff = "\uF710";
var Signal2G = "\uF711";
var Signal3G = "\uF712";
var Signal4G = "\uF713";
var SignalHspa = "\uF714";
var SignalHspaPlus = "\uF715";
var Snowflake = "\uF716";
var SourceCommit = "\uF717";
var SourceCommitEnd = "\uF718";
var SourceCommitEndLocal = "\uF719";
var SourceCommitLocal = "\uF71A";
var SourceCommitNextLocal = "\uF71B";
var SourceCommitStart = "\uF71C";
var SourceCommitStartNextLocal = "\uF71D";
var SpeakerWireless = "\uF71E";
var Stadium = "\uF71F";
var Svg = "\uF720";
var TagPlus = "\uF721";
var TagRemove = "\uF722";
var TicketPercent = "\uF723";
var Tilde = "\uF724";
var TreasureChest = "\uF725";
var TruckTrailer = "\uF726";
var ViewParallel = "\uF727";
var ViewSequential = "\uF728";
var WashingMachine = "\uF729";
var Webpack = "\uF72A";
var Widgets = "\uF72B";
var Wiiu = "\uF72C";
var ArrowDownBold = "\uF72D";
var ArrowDownBoldBox = "\uF72E";
var ArrowDownBoldBoxOutline = "\uF72F";
var ArrowLeftBold = "\uF730";
var ArrowLeftBoldBox = "\uF731";
var ArrowLeftBoldBoxOutline = "\uF732";
var ArrowRightBold = "\uF733";
var ArrowRightBoldBox = "\uF734";
var ArrowRightBoldBoxOutline = "\uF735";
var ArrowUpBold = "\uF736";
var ArrowUpBoldBox = "\uF737";
var ArrowUpBoldBoxOutline = "\uF738";
var Cancel = "\uF739";
var FileAccount = "\uF73A";
var GestureDoubleTap = "\uF73B";
var GestureSwipeDown = "\uF73C";
var GestureSwipeLeft = "\uF73D";
var GestureSwipeRight = "\uF73E";
var GestureSwipeUp = "\uF73F";
var GestureTap = "\uF740";
var GestureTwoDoubleTap = "\uF741";
var GestureTwoTap = "\uF742";
var HumbleBundle = "\uF743";
var Kickstarter = "\uF744";
var Netflix = "\uF745";
var Onenote = "\uF746";
var Periscope = "\uF747";
var Uber = "\uF748";
var VectorRadius = "\uF749";
var XboxControllerBatteryAlert = "\uF74A";
var XboxControllerBatteryEmpty = "\uF74B";
var XboxControllerBatteryFull = "\uF74C";
var XboxControllerBatteryLow = "\uF74D";
var XboxControllerBatteryMedium = "\uF74E";
var XboxControllerBatteryUnknown = "\uF74F";
var ClipboardPlus = "\uF750";
var FilePlus = "\uF751";
var FormatAlignBottom = "\uF752";
var FormatAlignMiddle = "\uF753";
var FormatAlignTop = "\uF754";
var FormatListChecks = "\uF755";
var FormatQuoteOpen = "\uF756";
var GridLarge = "\uF757";
var HeartOff = "\uF758";
var Music = "\uF759";
var MusicOff = "\uF75A";
var TabPlus = "\uF75B";
var VolumePlus = "\uF75C";
var VolumeMinus = "\uF75D";
var VolumeMute = "\uF75E";
var UnfoldLessVertical = "\uF75F";
var UnfoldMoreVertical = "\uF760";
var Taco = "\uF761";
var SquareOutline = "\uF762";
var Square = "\uF763";
var Circle = "\uF764";
var CircleOutline = "\uF765";
var AlertOctagram = "\uF766";
var Atom = "\uF767";
var CeilingLight = "\uF768";
var ChartBarStacked = "\uF769";
var ChartLineStacked = "\uF76A";
var Decagram = "\uF76B";
var DecagramOutline = "\uF76C";
var DiceMultiple = "\uF76D";
var DiceD10 = "\uF76E";
var FolderOpen = "\uF76F";
var GuitarAcoustic = "\uF770";
var Loading = "\uF771";
var LockReset = "\uF772";
var Ninja = "\uF773";
var OctagramOutline = "\uF774";
var PencilCircleOutline = "\uF775";
var SelectionOff = "\uF776";
var SetAll = "\uF777";
var SetCenter = "\uF778";
var SetCenterRight = "\uF779";
var SetLeft = "\uF77A";
var SetLeftCenter = "\uF77B";
var SetLeftRight = "\uF77C";
var SetNone = "\uF77D";
var SetRight = "\uF77E";
var ShieldHalfFull = "\uF77F";
var SignDirection = "\uF780";
var SignText = "\uF781";
var SignalOff = "\uF782";
var SquareRoot = "\uF783";
var StickerEmoji = "\uF784";
var Summit = "\uF785";
var SwordCross = "\uF786";
var TruckFast = "\uF787";
var Yammer = "\uF788";
var CastOff = "\uF789";
var HelpBox = "\uF78A";
var TimerSandFull = "\uF78B";
var Waves = "\uF78C";
var AlarmBell = "\uF78D";
var AlarmLight = "\uF78E";
var AndroidHead = "\uF78F";
var CheckDecagram = "\uF790";
var ArrowCollapseDown = "\uF791";
var ArrowCollapseLeft = "\uF792";
var ArrowCollapseRight = "\uF793";
var ArrowCollapseUp = "\uF794";
var ArrowExpandDown = "\uF795";
var ArrowExpandLeft = "\uF796";
var ArrowExpandRight = "\uF797";
var ArrowExpandUp = "\uF798";
var BookLock = "\uF799";
var BookLockOpen = "\uF79A";
var BusArticulatedEnd = "\uF79B";
var BusArticulatedFront = "\uF79C";
var BusDoubleDecker = "\uF79D";
var BusSchool = "\uF79E";
var BusSide = "\uF79F";
var CameraGopro = "\uF7A0";
var CameraMeteringCenter = "\uF7A1";
var CameraMeteringMatrix = "\uF7A2";
var CameraMeteringPartial = "\uF7A3";
var CameraMeteringSpot = "\uF7A4";
var Cannabis = "\uF7A5";
var CarConvertible = "\uF7A6";
var CarEstate = "\uF7A7";
var CarHatchback = "\uF7A8";
var CarPickup = "\uF7A9";
var CarSide = "\uF7AA";
var CarSports = "\uF7AB";
var Caravan = "\uF7AC";
var Cctv = "\uF7AD";
var ChartDonut = "\uF7AE";
var ChartDonutVariant = "\uF7AF";
var ChartLineVariant = "\uF7B0";
var ChiliHot = "\uF7B1";
var ChiliMedium = "\uF7B2";
var ChiliMild = "\uF7B3";
var CloudBraces = "\uF7B4";
var CloudTags = "\uF7B5";
var ConsoleLine = "\uF7B6";
var Corn = "\uF7B7";
var CurrencyChf = "\uF7B8";
var CurrencyCny = "\uF7B9";
var CurrencyEth = "\uF7BA";
var CurrencyJpy = "\uF7BB";
var CurrencyKrw = "\uF7BC";
var CurrencySign = "\uF7BD";
var CurrencyTwd = "\uF7BE";
var DesktopClassic = "\uF7BF";
var DipSwitch = "\uF7C0";
var Donkey = "\uF7C1";
var DotsHorizontalCircle = "\uF7C2";
var DotsVerticalCircle = "\uF7C3";
var EarHearing = "\uF7C4";
var Elephant = "\uF7C5";
var Eventbrite = "\uF7C6";
var FoodCroissant = "\uF7C7";
var Forklift = "\uF7C8";
var Fuel = "\uF7C9";
var Gesture = "\uF7CA";
var GoogleAnalytics = "\uF7CB";
var GoogleAssistant = "\uF7CC";
var HeadphonesOff = "\uF7CD";
var HighDefinition = "\uF7CE";
var HomeAssistant = "\uF7CF";
var HomeAutomation = "\uF7D0";
var HomeCircle = "\uF7D1";
var LanguageGo = "\uF7D2";
var LanguageR = "\uF7D3";
var LavaLamp = "\uF7D4";
var LedStrip = "\uF7D5";
var Locker = "\uF7D6";
var LockerMultiple = "\uF7D7";
var MapMarkerOutline = "\uF7D8";
var Metronome = "\uF7D9";
var MetronomeTick = "\uF7DA";
var MicroSd = "\uF7DB";
var Mixer = "\uF7DC";
var MovieRoll = "\uF7DD";
var Mushroom = "\uF7DE";
var MushroomOutline = "\uF7DF";
var NintendoSwitch = "\uF7E0";
var Null = "\uF7E1";
var Passport = "\uF7E2";
var PeriodicTableCo2 = "\uF7E3";
var Pipe = "\uF7E4";
var PipeDisconnected = "\uF7E5";
var PowerSocketEu = "\uF7E6";
var PowerSocketUk = "\uF7E7";
var PowerSocketUs = "\uF7E8";
var Rice = "\uF7E9";
var Ring = "\uF7EA";
var Sass = "\uF7EB";
var SendLock = "\uF7EC";
var SoySauce = "\uF7ED";
var StandardDefinition = "\uF7EE";
var SurroundSound20 = "\uF7EF";
var SurroundSound31 = "\uF7F0";
var SurroundSound51 = "\uF7F1";
var SurroundSound71 = "\uF7F2";
var TelevisionClassic = "\uF7F3";
var TextboxPassword = "\uF7F4";
var ThoughtBubble = "\uF7F5";
var ThoughtBubbleOutline = "\uF7F6";
var Trackpad = "\uF7F7";
var UltraHighDefinition = "\uF7F8";
var VanPassenger = "\uF7F9";
var VanUtility = "\uF7FA";
var Vanish = "\uF7FB";
var Video3D = "\uF7FC";
var Wall = "\uF7FD";
var Xmpp = "\uF7FE";
var AccountMultiplePlusOutline = "\uF7FF";
var AccountPlusOutline = "\uF800";
var GoogleAllo = "\uF801";
var Artist = "\uF802";
var Atlassian = "\uF803";
var Azure = "\uF804";
var Basketball = "\uF805";
var BatteryChargingWireless = "\uF806";
var BatteryChargingWireless10 = "\uF807";
var BatteryChargingWireless20 = "\uF808";
var BatteryChargingWireless30 = "\uF809";
var BatteryChargingWireless40 = "\uF80A";
var BatteryChargingWireless50 = "\uF80B";
var BatteryChargingWireless60 = "\uF80C";
var BatteryChargingWireless70 = "\uF80D";
var BatteryChargingWireless80 = "\uF80E";
var BatteryChargingWireless90 = "\uF80F";
var BatteryChargingWirelessAlert = "\uF810";
var BatteryChargingWirelessOutline = "\uF811";
var Bitcoin = "\uF812";
var BriefcaseOutline = "\uF813";
var CellphoneWireless = "\uF814";
var Clover = "\uF815";
var CommentQuestion = "\uF816";
var ContentSaveOutline = "\uF817";
var DeleteRestore = "\uF818";
var Door = "\uF819";
var DoorClosed = "\uF81A";
var DoorOpen = "\uF81B";
var FanOff = "\uF81C";
var FilePercent = "\uF81D";
var Finance = "\uF81E";
var FlashCircle = "\uF81F";
var FloorPlan = "\uF820";
var ForumOutline = "\uF821";
var Golf = "\uF822";
var GoogleHome = "\uF823";
var GuyFawkesMask = "\uF824";
var HomeAccount = "\uF825";
var HomeHeart = "\uF826";
var HotTub = "\uF827";
var Hulu = "\uF828";
var IceCream = "\uF829";
var ImageOff = "\uF82A";
var Karate = "\uF82B";
var Ladybug = "\uF82C";
var Notebook = "\uF82D";
var PhoneReturn = "\uF82E";
var PokerChip = "\uF82F";
var Shape = "\uF830";
var ShapeOutline = "\uF831";
var ShipWheel = "\uF832";
var SoccerField = "\uF833";
var TableColumn = "\uF834";
var TableOfContents = "\uF835";
var TableRow = "\uF836";
var TableSettings = "\uF837";
var TelevisionBox = "\uF838";
var TelevisionClassicOff = "\uF839";
var TelevisionOff = "\uF83A";
var Towing = "\uF83B";
var UploadMultiple = "\uF83C";
var Video4KBox = "\uF83D";
var VideoInputAntenna = "\uF83E";
var VideoInputComponent = "\uF83F";
var VideoInputHdmi = "\uF840";
var VideoInputSvideo = "\uF841";
var ViewDashboardVariant = "\uF842";
var Vuejs = "\uF843";
var Xamarin = "\uF844";
var XamarinOutline = "\uF845";
var YoutubeCreatorStudio = "\uF846";
var YoutubeGaming = "\uF847";
var AccountGroup = "\uF848";
var Accusoft = "\uF849";
var Airport = "\uF84A";
var ArrowCollapseHorizontal = "\uF84B";
var ArrowCollapseVertical = "\uF84C";
var ArrowExpandHorizontal = "\uF84D";
var ArrowExpandVertical = "\uF84E";
var AugmentedReality = "\uF84F";
var Badminton = "\uF850";
var Baseball = "\uF851";
var BaseballBat = "\uF852";
var BottleWine = "\uF853";
var CheckOutline = "\uF854";
var CheckboxIntermediate = "\uF855";
var ChessKing = "\uF856";
var ChessKnight = "\uF857";
var ChessPawn = "\uF858";
var ChessQueen = "\uF859";
var ChessRook = "\uF85A";
var ChessBishop = "\uF85B";
var ClipboardPulse = "\uF85C";
var ClipboardPulseOutline = "\uF85D";
var CommentMultiple = "\uF85E";
var CommentTextMultiple = "\uF85F";
var CommentTextMultipleOutline = "\uF860";
var Crane = "\uF861";
var Curling = "\uF862";
var CurrencyBdt = "\uF863";
var CurrencyKzt = "\uF864";
var DatabaseSearch = "\uF865";
var DiceD12 = "\uF866";
var Docker = "\uF867";
var DoorbellVideo = "\uF868";
var Ethereum = "\uF869";
var EyePlus = "\uF86A";
var EyePlusOutline = "\uF86B";
var EyeSettings = "\uF86C";
var EyeSettingsOutline = "\uF86D";
var FileQuestion = "\uF86E";
var FolderNetwork = "\uF86F";
var FunctionVariant = "\uF870";
var GarageAlert = "\uF871";
var GaugeEmpty = "\uF872";
var GaugeFull = "\uF873";
var GaugeLow = "\uF874";
var GlassWine = "\uF875";
var Graphql = "\uF876";
var HighDefinitionBox = "\uF877";
var HockeyPuck = "\uF878";
var HockeySticks = "\uF879";
var HomeAlert = "\uF87A";
var ImagePlus = "\uF87B";
var Jquery = "\uF87C";
var Lifebuoy = "\uF87D";
var MixedReality = "\uF87E";
var Nativescript = "\uF87F";
var Onepassword = "\uF880";
var Patreon = "\uF881";
var Paypal = "\uF882";
var Peace = "\uF883";
var PhoneRotateLandscape = "\uF884";
var PhoneRotatePortrait = "\uF885";
var Pier = "\uF886";
var PierCrane = "\uF887";
var PipeLeak = "\uF888";
var Piston = "\uF889";
var PlayNetwork = "\uF88A";
var Reminder = "\uF88B";
var RoomService = "\uF88C";
var Salesforce = "\uF88D";
var SecurityAccount = "\uF88E";
var Teach = "\uF88F";
var ThermostatBox = "\uF890";
var Tractor = "\uF891";
var VectorEllipse = "\uF892";
var VirtualReality = "\uF893";
var WatchExportVariant = "\uF894";
var WatchImportVariant = "\uF895";
var WatchVariant = "\uF896";
var WeatherHurricane = "\uF897";
var AccountHeart = "\uF898";
var Alien = "\uF899";
var Anvil = "\uF89A";
var BatteryCharging10 = "\uF89B";
var BatteryCharging50 = "\uF89C";
var BatteryCharging70 = "\uF89D";
var BatteryChargingOutline = "\uF89E";
var BedEmpty = "\uF89F";
var BorderAllVariant = "\uF8A0";
var BorderBottomVariant = "\uF8A1";
var BorderLeftVariant = "\uF8A2";
var BorderNoneVariant = "\uF8A3";
var BorderRightVariant = "\uF8A4";
var BorderTopVariant = "\uF8A5";
var CalendarEdit = "\uF8A6";
var ClipboardCheckOutline = "\uF8A7";
var ConsoleNetwork = "\uF8A8";
var FileCompare = "\uF8A9";
var FireTruck = "\uF8AA";
var FolderKey = "\uF8AB";
var FolderKeyNetwork = "\uF8AC";
var Gpu = "\uF8AD";
var HomeCurrencyUsd = "\uF8AE";
var InboxMultiple = "\uF8AF";
var LanguageLua = "\uF8B0";
var LockSmart = "\uF8B1";
var MicrophoneMinus = "\uF8B2";
var MicrophonePlus = "\uF8B3";
var PaletteSwatch = "\uF8B4";
var PeriodicTable = "\uF8B5";
var Pickaxe = "\uF8B6";
var QrcodeEdit = "\uF8B7";
var RemoteDesktop = "\uF8B8";
var Sausage = "\uF8B9";
var SettingsOutline = "\uF8BA";
var SignalCellular1 = "\uF8BB";
var SignalCellular2 = "\uF8BC";
var SignalCellular3 = "\uF8BD";
var SignalCellularOutline = "\uF8BE";
var Ssh = "\uF8BF";
var SwapHorizontalVariant = "\uF8C0";
var SwapVerticalVariant = "\uF8C1";
var Tooth = "\uF8C2";
var TrainVariant = "\uF8C3";
var AccountMultipleCheck = "\uF8C4";
var AmazonAlexa = "\uF8C5";
var Arch = "\uF8C6";
var Axe = "\uF8C7";
var BullseyeArrow = "\uF8C8";
var BusClock = "\uF8C9";
var CameraAccount = "\uF8CA";
var CameraImage = "\uF8CB";
var CarLimousine = "\uF8CC";
var CardsClub = "\uF8CD";
var CardsDiamond = "\uF8CE";
var CardsHeart = "\uF8CF";
var CardsSpade = "\uF8D0";
var CellphoneText = "\uF8D1";
var CellphoneMessage = "\uF8D2";
var ChartMultiline = "\uF8D3";
var CircleEditOutline = "\uF8D4";
var Cogs = "\uF8D5";
var CreditCardSettings = "\uF8D6";
var DeathStar = "\uF8D7";
var DeathStarVariant = "\uF8D8";
var Debian = "\uF8D9";
var Fedora = "\uF8DA";
var FileUndo = "\uF8DB";
var FloorLamp = "\uF8DC";
var FolderEdit = "\uF8DD";
var FormatColumns = "\uF8DE";
var Freebsd = "\uF8DF";
var GateAnd = "\uF8E0";
var GateNand = "\uF8E1";
var GateNor = "\uF8E2";
var GateNot = "\uF8E3";
var GateOr = "\uF8E4";
var GateXnor = "\uF8E5";
var GateXor = "\uF8E6";
var Gentoo = "\uF8E7";
var GlobeModel = "\uF8E8";
var Hammer = "\uF8E9";
var HomeLock = "\uF8EA";
var HomeLockOpen = "\uF8EB";
var LinuxMint = "\uF8EC";
var LockAlert = "\uF8ED";
var LockQuestion = "\uF8EE";
var MapMarkerDistance = "\uF8EF";
var Midi = "\uF8F0";
var MidiPort = "\uF8F1";
var Nas = "\uF8F2";
var NetworkStrength1 = "\uF8F3";
var NetworkStrength1Alert = "\uF8F4";
var NetworkStrength2 = "\uF8F5";
var NetworkStrength2Alert = "\uF8F6";
var NetworkStrength3 = "\uF8F7";
var NetworkStrength3Alert = "\uF8F8";
var NetworkStrength4 = "\uF8F9";
var NetworkStrength4Alert = "\uF8FA";
var NetworkStrengthOff = "\uF8FB";
var NetworkStrengthOffOutline = "\uF8FC";
var NetworkStrengthOutline = "\uF8FD";
var PlaySpeed = "\uF8FE";
var PlaylistEdit = "\uF8FF";
var PowerCycle = "\uF900";
var PowerOff = "\uF901";
var PowerOn = "\uF902";
var PowerSleep = "\uF903";
var PowerSocketAu = "\uF904";
var PowerStandby = "\uF905";
var Rabbit = "\uF906";
var RobotVacuumVariant = "\uF907";
var SatelliteUplink = "\uF908";
var ScannerOff = "\uF909";
var Slackware = "\uF90A";
var SquareEditOutline = "\uF90B";
var SteamBox = "\uF90C";
var SteeringOff = "\uF90D";
var TableSearch = "\uF90E";
var TagMinus = "\uF90F";
var TestTubeEmpty = "\uF910";
var TestTubeOff = "\uF911";
var TicketOutline = "\uF912";
var TrackLight = "\uF913";
var Transition = "\uF914";
var TransitionMasked = "\uF915";
var TumbleDryer = "\uF916";
var TumblrBox = "\uF917";
var VideoAccount = "\uF918";
var VideoImage = "\uF919";
var VideoStabilization = "\uF91A";
var WallSconce = "\uF91B";
var WallSconceFlat = "\uF91C";
var WallSconceVariant = "\uF91D";
var WifiStrength1 = "\uF91E";
var WifiStrength1Alert = "\uF91F";
var WifiStrength1Lock = "\uF920";
var WifiStrength2 = "\uF921";
var WifiStrength2Alert = "\uF922";
var WifiStrength2Lock = "\uF923";
var WifiStrength3 = "\uF924";
var WifiStrength3Alert = "\uF925";
var WifiStrength3Lock = "\uF926";
var WifiStrength4 = "\uF927";
var WifiStrength4Alert = "\uF928";
var WifiStrength4Lock = "\uF929";
var WifiStrengthAlertOutline = "\uF92A";
var WifiStrengthLockOutline = "\uF92B";
var WifiStrengthOff = "\uF92C";
var WifiStrengthOffOutline = "\uF92D";
var WifiStrengthOutline = "\uF92E";
var PinOffOutline = "\uF92F";
var PinOutline = "\uF930";
var ShareOutline = "\uF931";
var TrackpadLock = "\uF932";
var AccountBoxMultiple = "\uF933";
var AccountSearchOutline = "\uF934";
var Adobe = "\uF935";
var AngleAcute = "\uF936";
var AngleObtuse = "\uF937";
var AngleRight = "\uF938";
var AnimationPlay = "\uF939";
var ArrowSplitHorizontal = "\uF93A";
var ArrowSplitVertical = "\uF93B";
var AudioVideo = "\uF93C";
var Battery10Bluetooth = "\uF93D";
var Battery20Bluetooth = "\uF93E";
var Battery30Bluetooth = "\uF93F";
var Battery40Bluetooth = "\uF940";
var Battery50Bluetooth = "\uF941";
var Battery60Bluetooth = "\uF942";
var Battery70Bluetooth = "\uF943";
var Battery80Bluetooth = "\uF944";
var Battery90Bluetooth = "\uF945";
var BatteryAlertBluetooth = "\uF946";
var BatteryBluetooth = "\uF947";
var BatteryBluetoothVariant = "\uF948";
var BatteryUnknownBluetooth = "\uF949";
var Buddhism = "\uF94A";
var CalendarSearch = "\uF94B";
var CellphoneErase = "\uF94C";
var CellphoneKey = "\uF94D";
var CellphoneLock = "\uF94E";
var CellphoneOff = "\uF94F";
var CellphoneSettingsVariant = "\uF950";
var CellphoneSound = "\uF951";
var Christianity = "\uF952";
var Clock = "\uF953";
var ClockAlert = "\uF954";
var CloudSearch = "\uF955";
var CloudSearchOutline = "\uF956";
var Cordova = "\uF957";
var Cryengine = "\uF958";
var Cupcake = "\uF959";
var CurrentAc = "\uF95A";
var CurrentDc = "\uF95B";
var DatabaseImport = "\uF95C";
var DatabaseExport = "\uF95D";
var DeskLamp = "\uF95E";
var DiscPlayer = "\uF95F";
var EmailSearch = "\uF960";
var EmailSearchOutline = "\uF961";
var Exponent = "\uF962";
var ExponentBox = "\uF963";
var FileDownload = "\uF964";
var FileDownloadOutline = "\uF965";
var Firebase = "\uF966";
var FolderSearch = "\uF967";
var FolderSearchOutline = "\uF968";
var FormatListCheckbox = "\uF969";
var Fountain = "\uF96A";
var GoogleFit = "\uF96B";
var GreaterThan = "\uF96C";
var GreaterThanOrEqual = "\uF96D";
var HardHat = "\uF96E";
var HeadphonesBluetooth = "\uF96F";
var HeartCircle = "\uF970";
var HeartCircleOutline = "\uF971";
var Hinduism = "\uF972";
var HomeMinus = "\uF973";
var HomePlus = "\uF974";
var ImageOutline = "\uF975";
var ImageSearch = "\uF976";
var ImageSearchOutline = "\uF977";
var Islam = "\uF978";
var Judaism = "\uF979";
var KeyboardOutline = "\uF97A";
var LessThan = "\uF97B";
var LessThanOrEqual = "\uF97C";
var LightSwitch = "\uF97D";
var LockClock = "\uF97E";
var MagnifyClose = "\uF97F";
var MapMinus = "\uF980";
var MapOutline = "\uF981";
var MapPlus = "\uF982";
var MapSearch = "\uF983";
var MapSearchOutline = "\uF984";
var MaterialDesign = "\uF985";
var Medal = "\uF986";
var MicrosoftDynamics = "\uF987";
var MonitorCellphone = "\uF988";
var MonitorCellphoneStar = "\uF989";
var MouseBluetooth = "\uF98A";
var Muffin = "\uF98B";
var NotEqual = "\uF98C";
var NotEqualVariant = "\uF98D";
var NpmVariant = "\uF98E";
var NpmVariantOutline = "\uF98F";
var OfficeBuilding = "\uF990";
var PlusMinus = "\uF991";
var PlusMinusBox = "\uF992";
var Podcast = "\uF993";
var ProgressCheck = "\uF994";
var ProgressClock = "\uF995";
var ProgressDownload = "\uF996";
var ProgressUpload = "\uF997";
var Qi = "\uF998";
var RecordPlayer = "\uF999";
var Restore = "\uF99A";
var SecurityClose = "\uF99B";
var SecurityLock = "\uF99C";
var SecurityOff = "\uF99D";
var SetTopBox = "\uF99E";
var Shower = "\uF99F";
var ShowerHead = "\uF9A0";
var SpeakerBluetooth = "\uF9A1";
var SquareRootBox = "\uF9A2";
var StarCircleOutline = "\uF9A3";
var StarFace = "\uF9A4";
var TableMergeCells = "\uF9A5";
var TabletCellphone = "\uF9A6";
var Text = "\uF9A7";
var TextShort = "\uF9A8";
var TextSubject = "\uF9A9";
var Toilet = "\uF9AA";
var Toolbox = "\uF9AB";
var ToolboxOutline = "\uF9AC";
var Tournament = "\uF9AD";
var TwoFactorAuthentication = "\uF9AE";
var UmbrellaClosed = "\uF9AF";
var Unreal = "\uF9B0";
var VideoMinus = "\uF9B1";
var VideoPlus = "\uF9B2";
var Volleyball = "\uF9B3";
var WeightPound = "\uF9B4";
var Whistle = "\uF9B5";
var ArrowBottomLeftBoldOutline = "\uF9B6";
var ArrowBottomLeftThick = "\uF9B7";
var ArrowBottomRightBoldOutline = "\uF9B8";
var ArrowBottomRightThick = "\uF9B9";
var ArrowDecision = "\uF9BA";
var ArrowDecisionAuto = "\uF9BB";
var ArrowDecisionAutoOutline = "\uF9BC";
var ArrowDecisionOutline = "\uF9BD";
var ArrowDownBoldOutline = "\uF9BE";
var ArrowLeftBoldOutline = "\uF9BF";
var ArrowLeftRightBoldOutline = "\uF9C0";
var ArrowRightBoldOutline = "\uF9C1";
var ArrowTopLeftBoldOutline = "\uF9C2";
var ArrowTopLeftThick = "\uF9C3";
var ArrowTopRightBoldOutline = "\uF9C4";
var ArrowTopRightThick = "\uF9C5";
var ArrowUpBoldOutline = "\uF9C6";
var ArrowUpDownBoldOutline = "\uF9C7";
var Ballot = "\uF9C8";
var BallotOutline = "\uF9C9";
var Betamax = "\uF9CA";
var BookmarkMinus = "\uF9CB";
var BookmarkMinusOutline = "\uF9CC";
var BookmarkOff = "\uF9CD";
var BookmarkOffOutline = "\uF9CE";
var Braille = "\uF9CF";
var Brain = "\uF9D0";
var CalendarHeart = "\uF9D1";
var CalendarStar = "\uF9D2";
var Cassette = "\uF9D3";
var CellphoneArrowDown = "\uF9D4";
var ChevronDownBox = "\uF9D5";
var ChevronDownBoxOutline = "\uF9D6";
var ChevronLeftBox = "\uF9D7";
var ChevronLeftBoxOutline = "\uF9D8";
var ChevronRightBox = "\uF9D9";
var ChevronRightBoxOutline = "\uF9DA";
var ChevronUpBox = "\uF9DB";
var ChevronUpBoxOutline = "\uF9DC";
var CircleMedium = "\uF9DD";
var CircleSmall = "\uF9DE";
var CloudAlert = "\uF9DF";
var CommentArrowLeft = "\uF9E0";
var CommentArrowLeftOutline = "\uF9E1";
var CommentArrowRight = "\uF9E2";
var CommentArrowRightOutline = "\uF9E3";
var CommentPlus = "\uF9E4";
var CurrencyPhp = "\uF9E5";
var DeleteOutline = "\uF9E6";
var DesktopMacDashboard = "\uF9E7";
var DownloadMultiple = "\uF9E8";
var EightTrack = "\uF9E9";
var EmailPlus = "\uF9EA";
var EmailPlusOutline = "\uF9EB";
var FileDocumentBoxOutline = "\uF9EC";
var FileDocumentOutline = "\uF9ED";
var FloppyVariant = "\uF9EE";
var FlowerOutline = "\uF9EF";
var FlowerTulip = "\uF9F0";
var FlowerTulipOutline = "\uF9F1";
var FormatFontSizeDecrease = "\uF9F2";
var FormatFontSizeIncrease = "\uF9F3";
var GhostOff = "\uF9F4";
var GoogleLens = "\uF9F5";
var GoogleSpreadsheet = "\uF9F6";
var ImageMove = "\uF9F7";
var KeyboardSettings = "\uF9F8";
var KeyboardSettingsOutline = "\uF9F9";
var Knife = "\uF9FA";
var KnifeMilitary = "\uF9FB";
var LayersOffOutline = "\uF9FC";
var LayersOutline = "\uF9FD";
var Lighthouse = "\uF9FE";
var LighthouseOn = "\uF9FF";
var MapLegend = "\uFA00";
var MenuLeftOutline = "\uFA01";
var MenuRightOutline = "\uFA02";
var MessageAlertOutline = "\uFA03";
var MiniSd = "\uFA04";
var Minidisc = "\uFA05";
var MonitorDashboard = "\uFA06";
var Pirate = "\uFA07";
var PokemonGo = "\uFA08";
var Powershell = "\uFA09";
var PrinterWireless = "\uFA0A";
var QualityLow = "\uFA0B";
var QualityMedium = "\uFA0C";
var ReflectHorizontal = "\uFA0D";
var ReflectVertical = "\uFA0E";
var RhombusMedium = "\uFA0F";
var RhombusSplit = "\uFA10";
var SecurityAccountOutline = "\uFA11";
var SquareMedium = "\uFA12";
var SquareMediumOutline = "\uFA13";
var SquareSmall = "\uFA14";
var Subtitles = "\uFA15";
var SubtitlesOutline = "\uFA16";
var TableBorder = "\uFA17";
var ToggleSwitchOffOutline = "\uFA18";
var ToggleSwitchOutline = "\uFA19";
var Vhs = "\uFA1A";
var VideoVintage = "\uFA1B";
var ViewDashboardOutline = "\uFA1C";
var VisualStudioCode = "\uFA1D";
var Vote = "\uFA1E";
var VoteOutline = "\uFA1F";
var WindowsClassic = "\uFA20";
var XboxControllerBatteryCharging = "\uFA21";
var ZipDisk = "\uFA22";
var AspectRatio = "\uFA23";
var Babel = "\uFA24";
var Balloon = "\uFA25";
var BankTransfer = "\uFA26";
var BankTransferIn = "\uFA27";
var BankTransferOut = "\uFA28";
var BriefcaseMinus = "\uFA29";
var BriefcasePlus = "\uFA2A";
var BriefcaseRemove = "\uFA2B";
var BriefcaseSearch = "\uFA2C";
var BugCheck = "\uFA2D";
var BugCheckOutline = "\uFA2E";
var BugOutline = "\uFA2F";
var CalendarAlert = "\uFA30";
var CalendarMultiselect = "\uFA31";
var CalendarWeek = "\uFA32";
var CalendarWeekBegin = "\uFA33";
var CellphoneScreenshot = "\uFA34";
var CityVariant = "\uFA35";
var CityVariantOutline = "\uFA36";
var ClipboardTextOutline = "\uFA37";
var CloudQuestion = "\uFA38";
var CommentEye = "\uFA39";
var CommentEyeOutline = "\uFA3A";
var CommentSearch = "\uFA3B";
var CommentSearchOutline = "\uFA3C";
var Contain = "\uFA3D";
var ContainEnd = "\uFA3E";
var ContainStart = "\uFA3F";
var Dlna = "\uFA40";
var Doctor = "\uFA41";
var Dog = "\uFA42";
var DogSide = "\uFA43";
var EarHearingOff = "\uFA44";
var EngineOff = "\uFA45";
var EngineOffOutline = "\uFA46";
var ExitRun = "\uFA47";
var FeatureSearch = "\uFA48";
var FeatureSearchOutline = "\uFA49";
var FileAlert = "\uFA4A";
var FileAlertOutline = "\uFA4B";
var FileUpload = "\uFA4C";
var FileUploadOutline = "\uFA4D";
var Hand = "\uFA4E";
var HandOkay = "\uFA4F";
var HandPeace = "\uFA50";
var HandPeaceVariant = "\uFA51";
var HandPointingDown = "\uFA52";
var HandPointingLeft = "\uFA53";
var HandPointingUp = "\uFA54";
var HeartMultiple = "\uFA55";
var HeartMultipleOutline = "\uFA56";
var Horseshoe = "\uFA57";
var HumanFemaleBoy = "\uFA58";
var HumanFemaleFemale = "\uFA59";
var HumanFemaleGirl = "\uFA5A";
var HumanMaleBoy = "\uFA5B";
var HumanMaleGirl = "\uFA5C";
var HumanMaleMale = "\uFA5D";
var Ip = "\uFA5E";
var IpNetwork = "\uFA5F";
var Litecoin = "\uFA60";
var MagnifyMinusCursor = "\uFA61";
var MagnifyPlusCursor = "\uFA62";
var MenuSwap = "\uFA63";
var MenuSwapOutline = "\uFA64";
var PuzzleOutline = "\uFA65";
var RegisteredTrademark = "\uFA66";
var Resize = "\uFA67";
var RouterWirelessSettings = "\uFA68";
var Safe = "\uFA69";
var ScissorsCutting = "\uFA6A";
var SelectDrag = "\uFA6B";
var SelectionDrag = "\uFA6C";
var SettingsHelper = "\uFA6D";
var Signal5G = "\uFA6E";
var SilverwareForkKnife = "\uFA6F";
var Smog = "\uFA70";
var SolarPower = "\uFA71";
var StarBox = "\uFA72";
var StarBoxOutline = "\uFA73";
var TablePlus = "\uFA74";
var TableRemove = "\uFA75";
var TargetVariant = "\uFA76";
var Trademark = "\uFA77";
var TrashCan = "\uFA78";
var TrashCanOutline = "\uFA79";
var TshirtCrew = "\uFA7A";
var TshirtV = "\uFA7B";
var ZodiacAquarius = "\uFA7C";
var ZodiacAries = "\uFA7D";
var ZodiacCancer = "\uFA7E";
var ZodiacCapricorn = "\uFA7F";
var ZodiacGemini = "\uFA80";
var ZodiacLeo = "\uFA81";
var ZodiacLibra = "\uFA82";
var ZodiacPisces = "\uFA83";
var ZodiacSagittarius = "\uFA84";
var ZodiacScorpio = "\uFA85";
var ZodiacTaurus = "\uFA86";
var ZodiacVirgo = "\uFA87";
var AccountChild = "\uFA88";
var AccountChildCircle = "\uFA89";
var AccountSupervisor = "\uFA8A";
var AccountSupervisorCircle = "\uFA8B";
var Ampersand = "\uFA8C";
var AndroidAuto = "\uFA8D";
var AnimationOutline = "\uFA8E";
var AnimationPlayOutline = "\uFA8F";
var BellOffOutline = "\uFA90";
var BellPlusOutline = "\uFA91";
var BellSleepOutline = "\uFA92";
var BookMultipleMinus = "\uFA93";
var BookMultiplePlus = "\uFA94";
var BookMultipleRemove = "\uFA95";
var BookRemove = "\uFA96";
var BriefcaseEdit = "\uFA97";
var BusAlert = "\uFA98";
var CalculatorVariant = "\uFA99";
var CapsLock = "\uFA9A";
var CashRefund = "\uFA9B";
var Checkbook = "\uFA9C";
var CircleSlice1 = "\uFA9D";
var CircleSlice2 = "\uFA9E";
var CircleSlice3 = "\uFA9F";
var CircleSlice4 = "\uFAA0";
var CircleSlice5 = "\uFAA1";
var CircleSlice6 = "\uFAA2";
var CircleSlice7 = "\uFAA3";
var CircleSlice8 = "\uFAA4";
var CollapseAll = "\uFAA5";
var CollapseAllOutline = "\uFAA6";
var CreditCardRefund = "\uFAA7";
var DatabaseCheck = "\uFAA8";
var DatabaseLock = "\uFAA9";
var DesktopTowerMonitor = "\uFAAA";
var Dishwasher = "\uFAAB";
var DogService = "\uFAAC";
var DotNet = "\uFAAD";
var Egg = "\uFAAE";
var EggEaster = "\uFAAF";
var EmailCheck = "\uFAB0";
var EmailCheckOutline = "\uFAB1";
var Et = "\uFAB2";
var ExpandAll = "\uFAB3";
var ExpandAllOutline = "\uFAB4";
var FileCabinet = "\uFAB5";
var FileDocumentBoxMultiple = "\uFAB6";
var FileDocumentBoxMultipleOutline = "\uFAB7";
var FileMove = "\uFAB8";
var FolderClock = "\uFAB9";
var FolderClockOutline = "\uFABA";
var FormatAnnotationMinus = "\uFABB";
var GesturePinch = "\uFABC";
var GestureSpread = "\uFABD";
var GestureSwipeHorizontal = "\uFABE";
var GestureSwipeVertical = "\uFABF";
var Hail = "\uFAC0";
var Helicopter = "\uFAC1";
var HexagonSlice1 = "\uFAC2";
var HexagonSlice2 = "\uFAC3";
var HexagonSlice3 = "\uFAC4";
var HexagonSlice4 = "\uFAC5";
var HexagonSlice5 = "\uFAC6";
var HexagonSlice6 = "\uFAC7";
var Hexagram = "\uFAC8";
var HexagramOutline = "\uFAC9";
var LabelOff = "\uFACA";
var LabelOffOutline = "\uFACB";
var LabelVariant = "\uFACC";
var LabelVariantOutline = "\uFACD";
var LanguageRubyOnRails = "\uFACE";
var Laravel = "\uFACF";
var Mastodon = "\uFAD0";
var MastodonVariant = "\uFAD1";
var Meetup = "\uFAD2";
var MusicCircleOutline = "\uFAD3";
var Pinwheel = "\uFAD4";
var PinwheelOutline = "\uFAD5";
var RadiatorDisabled = "\uFAD6";
var RadiatorOff = "\uFAD7";
var SelectCompare = "\uFAD8";
var ShieldPlus = "\uFAD9";
var ShieldPlusOutline = "\uFADA";
var ShieldRemove = "\uFADB";
var ShieldRemoveOutline = "\uFADC";
var Shopify = "\uFADD";
var SinaWeibo = "\uFADE";
var SprayBottle = "\uFADF";
var Squeegee = "\uFAE0";
var StarFourPoints = "\uFAE1";
var StarFourPointsOutline = "\uFAE2";
var StarThreePoints = "\uFAE3";
var StarThreePointsOutline = "\uFAE4";
var Symfony = "\uFAE5";
var Variable = "\uFAE6";
var VectorBezier = "\uFAE7";
var Wiper = "\uFAE8";
var ZWave = "\uFAE9";
var Zend = "\uFAEA";
var AccountMinusOutline = "\uFAEB";
var AccountRemoveOutline = "\uFAEC";
var AlphaABox = "\uFAED";
var AlphaBBox = "\uFAEE";
var AlphaCBox = "\uFAEF";
var AlphaDBox = "\uFAF0";
var AlphaEBox = "\uFAF1";
var AlphaFBox = "\uFAF2";
var AlphaGBox = "\uFAF3";
var AlphaHBox = "\uFAF4";
var AlphaIBox = "\uFAF5";
var AlphaJBox = "\uFAF6";
var AlphaKBox = "\uFAF7";
var AlphaLBox = "\uFAF8";
var AlphaMBox = "\uFAF9";
var AlphaNBox = "\uFAFA";
var AlphaOBox = "\uFAFB";
var AlphaPBox = "\uFAFC";
var AlphaQBox = "\uFAFD";
var AlphaRBox = "\uFAFE";
var AlphaSBox = "\uFAFF";
var AlphaTBox = "\uFB00";
var AlphaUBox = "\uFB01";
var AlphaVBox = "\uFB02";
var AlphaWBox = "\uFB03";
var AlphaXBox = "\uFB04";
var AlphaYBox = "\uFB05";
var AlphaZBox = "\uFB06";
var Bulldozer = "\uFB07";
var BullhornOutline = "\uFB08";
var CalendarExport = "\uFB09";
var CalendarImport = "\uFB0A";
var ChevronDownCircle = "\uFB0B";
var ChevronDownCircleOutline = "\uFB0C";
var ChevronLeftCircle = "\uFB0D";
var ChevronLeftCircleOutline = "\uFB0E";
var ChevronRightCircle = "\uFB0F";
var ChevronRightCircleOutline = "\uFB10";
var ChevronUpCircle = "\uFB11";
var ChevronUpCircleOutline = "\uFB12";
var ContentSaveSettingsOutline = "\uFB13";
var CrystalBall = "\uFB14";
var Ember = "\uFB15";
var FacebookWorkplace = "\uFB16";
var FileReplace = "\uFB17";
var FileReplaceOutline = "\uFB18";
var FormatLetterCase = "\uFB19";
var FormatLetterCaseLower = "\uFB1A";
var FormatLetterCaseUpper = "\uFB1B";
var LanguageJava = "\uFB1C";
var Lyft = "\uFB1D";
var Resistor = "\uFB1F";
var ResistorNodes = "\uFB20";
var RobotIndustrial = "\uFB21";
var ShoeFormal = "\uFB22";
var ShoeHeel = "\uFB23";
var Silo = "\uFB24";
var Strava = "\uFB25";
var TabMinus = "\uFB26";
var TabRemove = "\uFB27";
var TapeMeasure = "\uFB28";
var Telescope = "\uFB29";
var Yahoo = "\uFB2A";
var Origin = "\uFB2B";

var keys = [
    "Numeric0",
    "Numeric1",
    "Numeric2",
    "Numeric3",
    "Numeric4",
    "Numeric5",
    "Numeric6",
    "Numeric7",
    "Numeric8",
    "Numeric9",
    "AlphaA",
    "AlphaB",
    "AlphaC",
    "AlphaD",
    "AlphaE",
    "AlphaF",
    "AlphaG",
    "AlphaH",
    "AlphaI",
    "AlphaJ",
    "AlphaK",
    "AlphaL",
    "AlphaM",
    "AlphaN",
    "AlphaO",
    "AlphaP",
    "AlphaQ",
    "AlphaR",
    "AlphaS",
    "AlphaT",
    "AlphaU",
    "AlphaV",
    "AlphaW",
    "AlphaX",
    "AlphaY",
    "AlphaZ",
    "VectorSquare",
    "AccessPoint",
    "AccessPointNetwork",
    "Account",
    "AccountAlert",
    "AccountBox",
    "AccountBoxOutline",
    "AccountCheck",
    "AccountCircle",
    "AccountConvert",
    "AccountKey",
    "AccountLocation",
    "AccountMinus",
    "AccountMultiple",
    "AccountMultipleOutline",
    "AccountMultiplePlus",
    "AccountNetwork",
    "AccountOff",
    "AccountOutline",
    "AccountPlus",
    "AccountRemove",
    "AccountSearch",
    "AccountStar",
    "Orbit",
    "AccountSwitch",
    "Adjust",
    "AirConditioner",
    "Airballoon",
    "Airplane",
    "AirplaneOff",
    "Airplay",
    "Alarm",
    "AlarmCheck",
    "AlarmMultiple",
    "AlarmOff",
    "AlarmPlus",
    "Album",
    "Alert",
    "AlertBox",
    "AlertCircle",
    "AlertOctagon",
    "AlertOutline",
    "Alpha",
    "Alphabetical",
    "Amazon",
    "AmazonDrive",
    "Ambulance",
    "Amplifier",
    "Anchor",
    "Android",
    "AndroidDebugBridge",
    "AndroidStudio",
    "Apple",
    "AppleFinder",
    "AppleIOS",
    "AppleICloud",
    "AppleSafari",
    "FontAwesome",
    "Apps",
    "Archive",
    "ArrangeBringForward",
    "ArrangeBringToFront",
    "ArrangeSendBackward",
    "ArrangeSendToBack",
    "ArrowAll",
    "ArrowBottomLeft",
    "ArrowBottomRight",
    "ArrowCollapseAll",
    "ArrowDown",
    "ArrowDownThick",
    "ArrowDownBoldCircle",
    "ArrowDownBoldCircleOutline",
    "ArrowDownBoldHexagonOutline",
    "ArrowDownDropCircle",
    "ArrowDownDropCircleOutline",
    "ArrowExpandAll",
    "ArrowLeft",
    "ArrowLeftThick",
    "ArrowLeftBoldCircle",
    "ArrowLeftBoldCircleOutline",
    "ArrowLeftBoldHexagonOutline",
    "ArrowLeftDropCircle",
    "ArrowLeftDropCircleOutline",
    "ArrowRight",
    "ArrowRightThick",
    "ArrowRightBoldCircle",
    "ArrowRightBoldCircleOutline",
    "ArrowRightBoldHexagonOutline",
    "ArrowRightDropCircle",
    "ArrowRightDropCircleOutline",
    "ArrowTopLeft",
    "ArrowTopRight",
    "ArrowUp",
    "ArrowUpThick",
    "ArrowUpBoldCircle",
    "ArrowUpBoldCircleOutline",
    "ArrowUpBoldHexagonOutline",
    "ArrowUpDropCircle",
    "ArrowUpDropCircleOutline",
    "Assistant",
    "At",
    "Attachment",
    "Audiobook",
    "AutoFix",
    "AutoUpload",
    "Autorenew",
    "AvTimer",
    "Baby",
    "Backburger",
    "Backspace",
    "BackupRestore",
    "Bank",
    "Barcode",
    "BarcodeScan",
    "Barley",
    "Barrel",
    "Basecamp",
    "Basket",
    "BasketFill",
    "BasketUnfill",
    "Battery",
    "Battery10",
    "Battery20",
    "Battery30",
    "Battery40",
    "Battery50",
    "Battery60",
    "Battery70",
    "Battery80",
    "Battery90",
    "BatteryAlert",
    "BatteryCharging",
    "BatteryCharging100",
    "BatteryCharging20",
    "BatteryCharging30",
    "BatteryCharging40",
    "BatteryCharging60",
    "BatteryCharging80",
    "BatteryCharging90",
    "BatteryMinus",
    "BatteryNegative",
    "BatteryOutline",
    "BatteryPlus",
    "BatteryPositive",
    "BatteryUnknown",
    "Beach",
    "Flask",
    "FlaskEmpty",
    "FlaskEmptyOutline",
    "FlaskOutline",
    "Beats",
    "Beer",
    "Behance",
    "Bell",
    "BellOff",
    "BellOutline",
    "BellPlus",
    "BellRing",
    "BellRingOutline",
    "BellSleep",
    "Beta",
    "Bible",
    "Bike",
    "Bing",
    "Binoculars",
    "Bio",
    "Biohazard",
    "Bitbucket",
    "BlackMesa",
    "Blackberry",
    "Blender",
    "Blinds",
    "BlockHelper",
    "Blogger",
    "Bluetooth",
    "BluetoothAudio",
    "BluetoothConnect",
    "BluetoothOff",
    "BluetoothSettings",
    "BluetoothTransfer",
    "Blur",
    "BlurLinear",
    "BlurOff",
    "BlurRadial",
    "Bone",
    "Book",
    "BookMultiple",
    "BookMultipleVariant",
    "BookOpen",
    "BookOpenVariant",
    "BookVariant",
    "Bookmark",
    "BookmarkCheck",
    "BookmarkMusic",
    "BookmarkOutline",
    "BookmarkPlusOutline",
    "BookmarkPlus",
    "BookmarkRemove",
    "BorderAll",
    "BorderBottom",
    "BorderColor",
    "BorderHorizontal",
    "BorderInside",
    "BorderLeft",
    "BorderNone",
    "BorderOutside",
    "BorderRight",
    "BorderStyle",
    "BorderTop",
    "BorderVertical",
    "Bowling",
    "Box",
    "BoxCutter",
    "Briefcase",
    "BriefcaseCheck",
    "BriefcaseDownload",
    "BriefcaseUpload",
    "Brightness1",
    "Brightness2",
    "Brightness3",
    "Brightness4",
    "Brightness5",
    "Brightness6",
    "Brightness7",
    "BrightnessAuto",
    "Broom",
    "Brush",
    "Bug",
    "BulletinBoard",
    "Bullhorn",
    "Bus",
    "Cached",
    "Cake",
    "CakeLayered",
    "CakeVariant",
    "Calculator",
    "Calendar",
    "CalendarBlank",
    "CalendarCheck",
    "CalendarClock",
    "CalendarMultiple",
    "CalendarMultipleCheck",
    "CalendarPlus",
    "CalendarRemove",
    "CalendarText",
    "CalendarToday",
    "CallMade",
    "CallMerge",
    "CallMissed",
    "CallReceived",
    "CallSplit",
    "Camcorder",
    "CamcorderBox",
    "CamcorderBoxOff",
    "CamcorderOff",
    "Camera",
    "CameraEnhance",
    "CameraFront",
    "CameraFrontVariant",
    "CameraIris",
    "CameraPartyMode",
    "CameraRear",
    "CameraRearVariant",
    "CameraSwitch",
    "CameraTimer",
    "Candycane",
    "Car",
    "CarBattery",
    "CarConnected",
    "CarWash",
    "Carrot",
    "Cart",
    "CartOutline",
    "CartPlus",
    "CaseSensitiveAlt",
    "Cash",
    "Cash100",
    "CashMultiple",
    "CashUsd",
    "Cast",
    "CastConnected",
    "Castle",
    "Cat",
    "Cellphone",
    "CellphoneAndroid",
    "CellphoneBasic",
    "CellphoneDock",
    "CellphoneIphone",
    "CellphoneLink",
    "CellphoneLinkOff",
    "CellphoneSettings",
    "Certificate",
    "ChairSchool",
    "ChartArc",
    "ChartAreaspline",
    "ChartBar",
    "ChartHistogram",
    "ChartLine",
    "ChartPie",
    "Check",
    "CheckAll",
    "CheckboxBlank",
    "CheckboxBlankCircle",
    "CheckboxBlankCircleOutline",
    "CheckboxBlankOutline",
    "CheckboxMarked",
    "CheckboxMarkedCircle",
    "CheckboxMarkedCircleOutline",
    "CheckboxMarkedOutline",
    "CheckboxMultipleBlank",
    "CheckboxMultipleBlankOutline",
    "CheckboxMultipleMarked",
    "CheckboxMultipleMarkedOutline",
    "Checkerboard",
    "ChemicalWeapon",
    "ChevronDoubleDown",
    "ChevronDoubleLeft",
    "ChevronDoubleRight",
    "ChevronDoubleUp",
    "ChevronDown",
    "ChevronLeft",
    "ChevronRight",
    "ChevronUp",
    "Church",
    "CiscoWebex",
    "City",
    "Clipboard",
    "ClipboardAccount",
    "ClipboardAlert",
    "ClipboardArrowDown",
    "ClipboardArrowLeft",
    "ClipboardCheck",
    "ClipboardOutline",
    "ClipboardText",
    "Clippy",
    "ClockOutline",
    "ClockEnd",
    "ClockFast",
    "ClockIn",
    "ClockOut",
    "ClockStart",
    "Close",
    "CloseBox",
    "CloseBoxOutline",
    "CloseCircle",
    "CloseCircleOutline",
    "CloseNetwork",
    "CloseOctagon",
    "CloseOctagonOutline",
    "ClosedCaption",
    "Cloud",
    "CloudCheck",
    "CloudCircle",
    "CloudDownload",
    "CloudOutline",
    "CloudOffOutline",
    "CloudPrint",
    "CloudPrintOutline",
    "CloudUpload",
    "CodeArray",
    "CodeBraces",
    "CodeBrackets",
    "CodeEqual",
    "CodeGreaterThan",
    "CodeGreaterThanOrEqual",
    "CodeLessThan",
    "CodeLessThanOrEqual",
    "CodeNotEqual",
    "CodeNotEqualVariant",
    "CodeParentheses",
    "CodeString",
    "CodeTags",
    "Codepen",
    "Coffee",
    "CoffeeToGo",
    "Coin",
    "ColorHelper",
    "Comment",
    "CommentAccount",
    "CommentAccountOutline",
    "CommentAlert",
    "CommentAlertOutline",
    "CommentCheck",
    "CommentCheckOutline",
    "CommentMultipleOutline",
    "CommentOutline",
    "CommentPlusOutline",
    "CommentProcessing",
    "CommentProcessingOutline",
    "CommentQuestionOutline",
    "CommentRemoveOutline",
    "CommentText",
    "CommentTextOutline",
    "Compare",
    "Compass",
    "CompassOutline",
    "Console",
    "ContactMail",
    "ContentCopy",
    "ContentCut",
    "ContentDuplicate",
    "ContentPaste",
    "ContentSave",
    "ContentSaveAll",
    "Contrast",
    "ContrastBox",
    "ContrastCircle",
    "Cookie",
    "Counter",
    "Cow",
    "CreditCard",
    "CreditCardMultiple",
    "CreditCardScan",
    "Crop",
    "CropFree",
    "CropLandscape",
    "CropPortrait",
    "CropSquare",
    "Crosshairs",
    "CrosshairsGps",
    "Crown",
    "Cube",
    "CubeOutline",
    "CubeSend",
    "CubeUnfolded",
    "Cup",
    "CupWater",
    "CurrencyBtc",
    "CurrencyEur",
    "CurrencyGbp",
    "CurrencyInr",
    "CurrencyNgn",
    "CurrencyRub",
    "CurrencyTry",
    "CurrencyUsd",
    "CursorDefault",
    "CursorDefaultOutline",
    "CursorMove",
    "CursorPointer",
    "Database",
    "DatabaseMinus",
    "DatabasePlus",
    "DebugStepInto",
    "DebugStepOut",
    "DebugStepOver",
    "DecimalDecrease",
    "DecimalIncrease",
    "Delete",
    "DeleteVariant",
    "Delta",
    "Deskphone",
    "DesktopMac",
    "DesktopTower",
    "Details",
    "Deviantart",
    "Diamond",
    "Creation",
    "Dice1",
    "Dice2",
    "Dice3",
    "Dice4",
    "Dice5",
    "Dice6",
    "Directions",
    "DiscAlert",
    "Disqus",
    "DisqusOutline",
    "Division",
    "DivisionBox",
    "Dns",
    "Domain",
    "DotsHorizontal",
    "DotsVertical",
    "Download",
    "Drag",
    "DragHorizontal",
    "DragVertical",
    "Drawing",
    "DrawingBox",
    "Dribbble",
    "DribbbleBox",
    "Drone",
    "Dropbox",
    "Drupal",
    "Duck",
    "Dumbbell",
    "Earth",
    "EarthOff",
    "Edge",
    "Eject",
    "ElevationDecline",
    "ElevationRise",
    "Elevator",
    "Email",
    "EmailOpen",
    "EmailOutline",
    "EmailLock",
    "Emoticon",
    "EmoticonCool",
    "EmoticonDevil",
    "EmoticonHappy",
    "EmoticonNeutral",
    "EmoticonPoop",
    "EmoticonSad",
    "EmoticonTongue",
    "Engine",
    "EngineOutline",
    "Equal",
    "EqualBox",
    "Eraser",
    "Escalator",
    "Ethernet",
    "EthernetCable",
    "EthernetCableOff",
    "Etsy",
    "Evernote",
    "Exclamation",
    "ExitToApp",
    "Export",
    "Eye",
    "EyeOff",
    "Eyedropper",
    "EyedropperVariant",
    "Facebook",
    "FacebookBox",
    "FacebookMessenger",
    "Factory",
    "Fan",
    "FastForward",
    "Fax",
    "Ferry",
    "File",
    "FileChart",
    "FileCheck",
    "FileCloud",
    "FileDelimited",
    "FileDocument",
    "FileDocumentBox",
    "FileExcel",
    "FileExcelBox",
    "FileExport",
    "FileFind",
    "FileImage",
    "FileImport",
    "FileLock",
    "FileMultiple",
    "FileMusic",
    "FileOutline",
    "FilePdf",
    "FilePdfBox",
    "FilePowerpoint",
    "FilePowerpointBox",
    "FilePresentationBox",
    "FileSend",
    "FileVideo",
    "FileWord",
    "FileWordBox",
    "FileXml",
    "Film",
    "Filmstrip",
    "FilmstripOff",
    "Filter",
    "FilterOutline",
    "FilterRemove",
    "FilterRemoveOutline",
    "FilterVariant",
    "Fingerprint",
    "Fire",
    "Firefox",
    "Fish",
    "Flag",
    "FlagCheckered",
    "FlagOutline",
    "FlagVariantOutline",
    "FlagTriangle",
    "FlagVariant",
    "Flash",
    "FlashAuto",
    "FlashOff",
    "Flashlight",
    "FlashlightOff",
    "Flattr",
    "FlipToBack",
    "FlipToFront",
    "Floppy",
    "Flower",
    "Folder",
    "FolderAccount",
    "FolderDownload",
    "FolderGoogleDrive",
    "FolderImage",
    "FolderLock",
    "FolderLockOpen",
    "FolderMove",
    "FolderMultiple",
    "FolderMultipleImage",
    "FolderMultipleOutline",
    "FolderOutline",
    "FolderPlus",
    "FolderRemove",
    "FolderUpload",
    "Food",
    "FoodApple",
    "FoodVariant",
    "Football",
    "FootballAustralian",
    "FootballHelmet",
    "FormatAlignCenter",
    "FormatAlignJustify",
    "FormatAlignLeft",
    "FormatAlignRight",
    "FormatBold",
    "FormatClear",
    "FormatColorFill",
    "FormatFloatCenter",
    "FormatFloatLeft",
    "FormatFloatNone",
    "FormatFloatRight",
    "FormatHeader1",
    "FormatHeader2",
    "FormatHeader3",
    "FormatHeader4",
    "FormatHeader5",
    "FormatHeader6",
    "FormatHeaderDecrease",
    "FormatHeaderEqual",
    "FormatHeaderIncrease",
    "FormatHeaderPound",
    "FormatIndentDecrease",
    "FormatIndentIncrease",
    "FormatItalic",
    "FormatLineSpacing",
    "FormatListBulleted",
    "FormatListBulletedType",
    "FormatListNumbers",
    "FormatPaint",
    "FormatParagraph",
    "FormatQuoteClose",
    "FormatSize",
    "FormatStrikethrough",
    "FormatStrikethroughVariant",
    "FormatSubscript",
    "FormatSuperscript",
    "FormatText",
    "FormatTextdirectionLToR",
    "FormatTextdirectionRToL",
    "FormatUnderline",
    "FormatWrapInline",
    "FormatWrapSquare",
    "FormatWrapTight",
    "FormatWrapTopBottom",
    "Forum",
    "Forward",
    "Foursquare",
    "Fridge",
    "FridgeFilled",
    "FridgeFilledBottom",
    "FridgeFilledTop",
    "Fullscreen",
    "FullscreenExit",
    "Function",
    "Gamepad",
    "GamepadVariant",
    "GasStation",
    "Gate",
    "Gauge",
    "Gavel",
    "GenderFemale",
    "GenderMale",
    "GenderMaleFemale",
    "GenderTransgender",
    "Ghost",
    "Gift",
    "Git",
    "GithubBox",
    "GithubCircle",
    "GlassFlute",
    "GlassMug",
    "GlassStange",
    "GlassTulip",
    "Glassdoor",
    "Glasses",
    "Gmail",
    "Gnome",
    "Google",
    "GoogleCardboard",
    "GoogleChrome",
    "GoogleCircles",
    "GoogleCirclesCommunities",
    "GoogleCirclesExtended",
    "GoogleCirclesGroup",
    "GoogleController",
    "GoogleControllerOff",
    "GoogleDrive",
    "GoogleEarth",
    "GoogleGlass",
    "GoogleNearby",
    "GooglePages",
    "GooglePhysicalWeb",
    "GooglePlay",
    "GooglePlus",
    "GooglePlusBox",
    "GoogleTranslate",
    "GoogleWallet",
    "Grid",
    "GridOff",
    "Group",
    "GuitarElectric",
    "GuitarPick",
    "GuitarPickOutline",
    "HandPointingRight",
    "Hanger",
    "GoogleHangouts",
    "Harddisk",
    "Headphones",
    "HeadphonesBox",
    "HeadphonesSettings",
    "Headset",
    "HeadsetDock",
    "HeadsetOff",
    "Heart",
    "HeartBox",
    "HeartBoxOutline",
    "HeartBroken",
    "HeartOutline",
    "Help",
    "HelpCircle",
    "Hexagon",
    "HexagonOutline",
    "History",
    "Hololens",
    "Home",
    "HomeModern",
    "HomeVariant",
    "Hops",
    "Hospital",
    "HospitalBuilding",
    "HospitalMarker",
    "Hotel",
    "Houzz",
    "HouzzBox",
    "Human",
    "HumanChild",
    "HumanMaleFemale",
    "Image",
    "ImageAlbum",
    "ImageArea",
    "ImageAreaClose",
    "ImageBroken",
    "ImageBrokenVariant",
    "ImageFilter",
    "ImageFilterBlackWhite",
    "ImageFilterCenterFocus",
    "ImageFilterCenterFocusWeak",
    "ImageFilterDrama",
    "ImageFilterFrames",
    "ImageFilterHdr",
    "ImageFilterNone",
    "ImageFilterTiltShift",
    "ImageFilterVintage",
    "ImageMultiple",
    "Import",
    "InboxArrowDown",
    "Information",
    "InformationOutline",
    "Instagram",
    "Instapaper",
    "InternetExplorer",
    "InvertColors",
    "Jeepney",
    "Jira",
    "Jsfiddle",
    "Keg",
    "Key",
    "KeyChange",
    "KeyMinus",
    "KeyPlus",
    "KeyRemove",
    "KeyVariant",
    "Keyboard",
    "KeyboardBackspace",
    "KeyboardCaps",
    "KeyboardClose",
    "KeyboardOff",
    "KeyboardReturn",
    "KeyboardTab",
    "KeyboardVariant",
    "Kodi",
    "Label",
    "LabelOutline",
    "Lan",
    "LanConnect",
    "LanDisconnect",
    "LanPending",
    "LanguageCsharp",
    "LanguageCss3",
    "LanguageHtml5",
    "LanguageJavascript",
    "LanguagePhp",
    "LanguagePython",
    "LanguagePythonText",
    "Laptop",
    "LaptopChromebook",
    "LaptopMac",
    "LaptopWindows",
    "Lastfm",
    "Launch",
    "Layers",
    "LayersOff",
    "Leaf",
    "LedOff",
    "LedOn",
    "LedOutline",
    "LedVariantOff",
    "LedVariantOn",
    "LedVariantOutline",
    "Library",
    "LibraryBooks",
    "LibraryMusic",
    "LibraryPlus",
    "Lightbulb",
    "LightbulbOutline",
    "Link",
    "LinkOff",
    "LinkVariant",
    "LinkVariantOff",
    "Linkedin",
    "LinkedinBox",
    "Linux",
    "Lock",
    "LockOpen",
    "LockOpenOutline",
    "LockOutline",
    "Login",
    "Logout",
    "Looks",
    "Loupe",
    "Lumx",
    "Magnet",
    "MagnetOn",
    "Magnify",
    "MagnifyMinus",
    "MagnifyPlus",
    "MailRu",
    "Map",
    "MapMarker",
    "MapMarkerCircle",
    "MapMarkerMultiple",
    "MapMarkerOff",
    "MapMarkerRadius",
    "Margin",
    "Markdown",
    "MarkerCheck",
    "GlassCocktail",
    "MaterialUi",
    "MathCompass",
    "Maxcdn",
    "Medium",
    "Memory",
    "Menu",
    "MenuDown",
    "MenuLeft",
    "MenuRight",
    "MenuUp",
    "Message",
    "MessageAlert",
    "MessageDraw",
    "MessageImage",
    "MessageOutline",
    "MessageProcessing",
    "MessageReply",
    "MessageReplyText",
    "MessageText",
    "MessageTextOutline",
    "MessageVideo",
    "Microphone",
    "MicrophoneOff",
    "MicrophoneOutline",
    "MicrophoneSettings",
    "MicrophoneVariant",
    "MicrophoneVariantOff",
    "Microsoft",
    "Minecraft",
    "Minus",
    "MinusBox",
    "MinusCircle",
    "MinusCircleOutline",
    "MinusNetwork",
    "Monitor",
    "MonitorMultiple",
    "More",
    "Motorbike",
    "Mouse",
    "MouseOff",
    "MouseVariant",
    "MouseVariantOff",
    "Movie",
    "Multiplication",
    "MultiplicationBox",
    "MusicBox",
    "MusicBoxOutline",
    "MusicCircle",
    "MusicNote",
    "MusicNoteEighth",
    "MusicNoteHalf",
    "MusicNoteOff",
    "MusicNoteQuarter",
    "MusicNoteSixteenth",
    "MusicNoteWhole",
    "Nature",
    "NaturePeople",
    "Navigation",
    "Needle",
    "SmokeDetector",
    "Thermostat",
    "NewBox",
    "Newspaper",
    "Nfc",
    "NfcTap",
    "NfcVariant",
    "Nodejs",
    "Note",
    "NoteOutline",
    "NotePlus",
    "NotePlusOutline",
    "NoteText",
    "NotificationClearAll",
    "Numeric",
    "Numeric0Box",
    "Numeric0BoxMultipleOutline",
    "Numeric0BoxOutline",
    "Numeric1Box",
    "Numeric1BoxMultipleOutline",
    "Numeric1BoxOutline",
    "Numeric2Box",
    "Numeric2BoxMultipleOutline",
    "Numeric2BoxOutline",
    "Numeric3Box",
    "Numeric3BoxMultipleOutline",
    "Numeric3BoxOutline",
    "Numeric4Box",
    "Numeric4BoxMultipleOutline",
    "Numeric4BoxOutline",
    "Numeric5Box",
    "Numeric5BoxMultipleOutline",
    "Numeric5BoxOutline",
    "Numeric6Box",
    "Numeric6BoxMultipleOutline",
    "Numeric6BoxOutline",
    "Numeric7Box",
    "Numeric7BoxMultipleOutline",
    "Numeric7BoxOutline",
    "Numeric8Box",
    "Numeric8BoxMultipleOutline",
    "Numeric8BoxOutline",
    "Numeric9Box",
    "Numeric9BoxMultipleOutline",
    "Numeric9BoxOutline",
    "Numeric9PlusBox",
    "Numeric9PlusBoxMultipleOutline",
    "Numeric9PlusBoxOutline",
    "Nutrition",
    "Octagon",
    "OctagonOutline",
    "Odnoklassniki",
    "Office",
    "Oil",
    "OilTemperature",
    "Omega",
    "Onedrive",
    "OpenInApp",
    "OpenInNew",
    "Openid",
    "Opera",
    "Ornament",
    "OrnamentVariant",
    "InboxArrowUp",
    "Owl",
    "Package",
    "PackageDown",
    "PackageUp",
    "PackageVariant",
    "PackageVariantClosed",
    "Palette",
    "PaletteAdvanced",
    "Panda",
    "Pandora",
    "Panorama",
    "PanoramaFisheye",
    "PanoramaHorizontal",
    "PanoramaVertical",
    "PanoramaWideAngle",
    "PaperCutVertical",
    "Paperclip",
    "Parking",
    "Pause",
    "PauseCircle",
    "PauseCircleOutline",
    "PauseOctagon",
    "PauseOctagonOutline",
    "Paw",
    "Pen",
    "Pencil",
    "PencilBox",
    "PencilBoxOutline",
    "PencilLock",
    "PencilOff",
    "Percent",
    "Pharmacy",
    "Phone",
    "PhoneBluetooth",
    "PhoneForward",
    "PhoneHangup",
    "PhoneInTalk",
    "PhoneIncoming",
    "PhoneLock",
    "PhoneLog",
    "PhoneMissed",
    "PhoneOutgoing",
    "PhonePaused",
    "PhoneSettings",
    "PhoneVoip",
    "Pi",
    "PiBox",
    "Pig",
    "Pill",
    "Pin",
    "PinOff",
    "PineTree",
    "PineTreeBox",
    "Pinterest",
    "PinterestBox",
    "Pizza",
    "Play",
    "PlayBoxOutline",
    "PlayCircle",
    "PlayCircleOutline",
    "PlayPause",
    "PlayProtectedContent",
    "PlaylistMinus",
    "PlaylistPlay",
    "PlaylistPlus",
    "PlaylistRemove",
    "Playstation",
    "Plus",
    "PlusBox",
    "PlusCircle",
    "PlusCircleMultipleOutline",
    "PlusCircleOutline",
    "PlusNetwork",
    "PlusOne",
    "Pocket",
    "Pokeball",
    "Polaroid",
    "Poll",
    "PollBox",
    "Polymer",
    "Popcorn",
    "Pound",
    "PoundBox",
    "Power",
    "PowerSettings",
    "PowerSocket",
    "Presentation",
    "PresentationPlay",
    "Printer",
    "Printer3D",
    "PrinterAlert",
    "ProfessionalHexagon",
    "Projector",
    "ProjectorScreen",
    "Pulse",
    "Puzzle",
    "Qrcode",
    "QrcodeScan",
    "Quadcopter",
    "QualityHigh",
    "Quicktime",
    "Radar",
    "Radiator",
    "Radio",
    "RadioHandheld",
    "RadioTower",
    "Radioactive",
    "RadioboxBlank",
    "RadioboxMarked",
    "Raspberrypi",
    "RayEnd",
    "RayEndArrow",
    "RayStart",
    "RayStartArrow",
    "RayStartEnd",
    "RayVertex",
    "Lastpass",
    "Read",
    "YoutubeTv",
    "Receipt",
    "Record",
    "RecordRec",
    "Recycle",
    "Reddit",
    "Redo",
    "RedoVariant",
    "Refresh",
    "Regex",
    "RelativeScale",
    "Reload",
    "Remote",
    "RenameBox",
    "Repeat",
    "RepeatOff",
    "RepeatOnce",
    "Replay",
    "Reply",
    "ReplyAll",
    "Reproduction",
    "ResizeBottomRight",
    "Responsive",
    "Rewind",
    "Ribbon",
    "Road",
    "RoadVariant",
    "Rocket",
    "Rotate3D",
    "RotateLeft",
    "RotateLeftVariant",
    "RotateRight",
    "RotateRightVariant",
    "RouterWireless",
    "Routes",
    "Rss",
    "RssBox",
    "Ruler",
    "RunFast",
    "Sale",
    "Satellite",
    "SatelliteVariant",
    "Scale",
    "ScaleBathroom",
    "School",
    "ScreenRotation",
    "ScreenRotationLock",
    "Screwdriver",
    "Script",
    "Sd",
    "Seal",
    "SeatFlat",
    "SeatFlatAngled",
    "SeatIndividualSuite",
    "SeatLegroomExtra",
    "SeatLegroomNormal",
    "SeatLegroomReduced",
    "SeatReclineExtra",
    "SeatReclineNormal",
    "Security",
    "SecurityNetwork",
    "Select",
    "SelectAll",
    "SelectInverse",
    "SelectOff",
    "Selection",
    "Send",
    "Server",
    "ServerMinus",
    "ServerNetwork",
    "ServerNetworkOff",
    "ServerOff",
    "ServerPlus",
    "ServerRemove",
    "ServerSecurity",
    "Settings",
    "SettingsBox",
    "ShapePlus",
    "Share",
    "ShareVariant",
    "Shield",
    "ShieldOutline",
    "Shopping",
    "ShoppingMusic",
    "Shredder",
    "Shuffle",
    "ShuffleDisabled",
    "ShuffleVariant",
    "Sigma",
    "SignCaution",
    "Signal",
    "Silverware",
    "SilverwareFork",
    "SilverwareSpoon",
    "SilverwareVariant",
    "Sim",
    "SimAlert",
    "SimOff",
    "Sitemap",
    "SkipBackward",
    "SkipForward",
    "SkipNext",
    "SkipPrevious",
    "Skype",
    "SkypeBusiness",
    "Slack",
    "Sleep",
    "SleepOff",
    "Smoking",
    "SmokingOff",
    "Snapchat",
    "Snowman",
    "Soccer",
    "Sofa",
    "Sort",
    "SortAlphabetical",
    "SortAscending",
    "SortDescending",
    "SortNumeric",
    "SortVariant",
    "Soundcloud",
    "SourceFork",
    "SourcePull",
    "Speaker",
    "SpeakerOff",
    "Speedometer",
    "Spellcheck",
    "Spotify",
    "Spotlight",
    "SpotlightBeam",
    "SquareInc",
    "SquareIncCash",
    "StackOverflow",
    "Stairs",
    "Star",
    "StarCircle",
    "StarHalf",
    "StarOff",
    "StarOutline",
    "Steam",
    "Steering",
    "StepBackward",
    "StepBackward2",
    "StepForward",
    "StepForward2",
    "Stethoscope",
    "Stocking",
    "Stop",
    "Store",
    "Store24Hour",
    "Stove",
    "SubwayVariant",
    "Sunglasses",
    "SwapHorizontal",
    "SwapVertical",
    "Swim",
    "Switch",
    "Sword",
    "Sync",
    "SyncAlert",
    "SyncOff",
    "Tab",
    "TabUnselected",
    "Table",
    "TableColumnPlusAfter",
    "TableColumnPlusBefore",
    "TableColumnRemove",
    "TableColumnWidth",
    "TableEdit",
    "TableLarge",
    "TableRowHeight",
    "TableRowPlusAfter",
    "TableRowPlusBefore",
    "TableRowRemove",
    "Tablet",
    "TabletAndroid",
    "TabletIpad",
    "Tag",
    "TagFaces",
    "TagMultiple",
    "TagOutline",
    "TagTextOutline",
    "Target",
    "Taxi",
    "Teamviewer",
    "Telegram",
    "Television",
    "TelevisionGuide",
    "TemperatureCelsius",
    "TemperatureFahrenheit",
    "TemperatureKelvin",
    "Tennis",
    "Tent",
    "Terrain",
    "TextToSpeech",
    "TextToSpeechOff",
    "Texture",
    "Theater",
    "ThemeLightDark",
    "Thermometer",
    "ThermometerLines",
    "ThumbDown",
    "ThumbDownOutline",
    "ThumbUp",
    "ThumbUpOutline",
    "ThumbsUpDown",
    "Ticket",
    "TicketAccount",
    "TicketConfirmation",
    "Tie",
    "Timelapse",
    "Timer",
    "Timer10",
    "Timer3",
    "TimerOff",
    "TimerSand",
    "Timetable",
    "ToggleSwitch",
    "ToggleSwitchOff",
    "Tooltip",
    "TooltipEdit",
    "TooltipImage",
    "TooltipOutline",
    "TooltipOutlinePlus",
    "TooltipText",
    "ToothOutline",
    "Tor",
    "TrafficLight",
    "Train",
    "Tram",
    "Transcribe",
    "TranscribeClose",
    "Transfer",
    "Tree",
    "Trello",
    "TrendingDown",
    "TrendingNeutral",
    "TrendingUp",
    "Triangle",
    "TriangleOutline",
    "Trophy",
    "TrophyAward",
    "TrophyOutline",
    "TrophyVariant",
    "TrophyVariantOutline",
    "Truck",
    "TruckDelivery",
    "TshirtCrewOutline",
    "TshirtVOutline",
    "Tumblr",
    "TumblrReblog",
    "Twitch",
    "Twitter",
    "TwitterBox",
    "TwitterCircle",
    "TwitterRetweet",
    "Ubuntu",
    "Umbraco",
    "Umbrella",
    "UmbrellaOutline",
    "Undo",
    "UndoVariant",
    "UnfoldLessHorizontal",
    "UnfoldMoreHorizontal",
    "Ungroup",
    "Untappd",
    "Upload",
    "Usb",
    "VectorArrangeAbove",
    "VectorArrangeBelow",
    "VectorCircle",
    "VectorCircleVariant",
    "VectorCombine",
    "VectorCurve",
    "VectorDifference",
    "VectorDifferenceAb",
    "VectorDifferenceBa",
    "VectorIntersection",
    "VectorLine",
    "VectorPoint",
    "VectorPolygon",
    "VectorPolyline",
    "VectorSelection",
    "VectorTriangle",
    "VectorUnion",
    "Verified",
    "Vibrate",
    "Video",
    "VideoOff",
    "VideoSwitch",
    "ViewAgenda",
    "ViewArray",
    "ViewCarousel",
    "ViewColumn",
    "ViewDashboard",
    "ViewDay",
    "ViewGrid",
    "ViewHeadline",
    "ViewList",
    "ViewModule",
    "ViewQuilt",
    "ViewStream",
    "ViewWeek",
    "Vimeo",
    "Venmo",
    "Vk",
    "VkBox",
    "VkCircle",
    "Vlc",
    "Voicemail",
    "VolumeHigh",
    "VolumeLow",
    "VolumeMedium",
    "VolumeOff",
    "Vpn",
    "Walk",
    "Wallet",
    "WalletGiftcard",
    "WalletMembership",
    "WalletTravel",
    "Wan",
    "Watch",
    "WatchExport",
    "WatchImport",
    "Water",
    "WaterOff",
    "WaterPercent",
    "WaterPump",
    "WeatherCloudy",
    "WeatherFog",
    "WeatherHail",
    "WeatherLightning",
    "WeatherNight",
    "WeatherPartlycloudy",
    "WeatherPouring",
    "WeatherRainy",
    "WeatherSnowy",
    "WeatherSunny",
    "WeatherSunset",
    "WeatherSunsetDown",
    "WeatherSunsetUp",
    "WeatherWindy",
    "WeatherWindyVariant",
    "Web",
    "Webcam",
    "Weight",
    "WeightKilogram",
    "Whatsapp",
    "WheelchairAccessibility",
    "WhiteBalanceAuto",
    "WhiteBalanceIncandescent",
    "WhiteBalanceIridescent",
    "WhiteBalanceSunny",
    "Wifi",
    "WifiOff",
    "Wii",
    "Wikipedia",
    "WindowClose",
    "WindowClosed",
    "WindowMaximize",
    "WindowMinimize",
    "WindowOpen",
    "WindowRestore",
    "Windows",
    "Wordpress",
    "Worker",
    "Wrap",
    "Wrench",
    "Wunderlist",
    "Xbox",
    "XboxController",
    "XboxControllerOff",
    "Xda",
    "Xing",
    "XingBox",
    "XingCircle",
    "Xml",
    "Yeast",
    "Yelp",
    "Youtube",
    "ZipBox",
    "SurroundSound",
    "VectorRectangle",
    "PlaylistCheck",
    "FormatLineStyle",
    "FormatLineWeight",
    "Translate",
    "Voice",
    "Opacity",
    "NearMe",
    "ClockAlertOutline",
    "HumanPregnant",
    "Sticker",
    "ScaleBalance",
    "AccountCardDetails",
    "AccountMultipleMinus",
    "AirplaneLanding",
    "AirplaneTakeoff",
    "AlertCircleOutline",
    "Altimeter",
    "Animation",
    "BookMinus",
    "BookOpenPageVariant",
    "BookPlus",
    "Boombox",
    "Bullseye",
    "CommentRemove",
    "CameraOff",
    "CheckCircle",
    "CheckCircleOutline",
    "Candle",
    "ChartBubble",
    "CreditCardOff",
    "CupOff",
    "Copyright",
    "CursorText",
    "DeleteForever",
    "DeleteSweep",
    "DiceD20",
    "DiceD4",
    "DiceD6",
    "DiceD8",
    "Disc",
    "EmailOpenOutline",
    "EmailVariant",
    "EvStation",
    "FoodForkDrink",
    "FoodOff",
    "FormatTitle",
    "GoogleMaps",
    "HeartPulse",
    "Highway",
    "HomeMapMarker",
    "Incognito",
    "Kettle",
    "LockPlus",
    "LoginVariant",
    "LogoutVariant",
    "MusicNoteBluetooth",
    "MusicNoteBluetoothOff",
    "PageFirst",
    "PageLast",
    "PhoneClassic",
    "PriorityHigh",
    "PriorityLow",
    "Qqchat",
    "Pool",
    "RoundedCorner",
    "Rowing",
    "Saxophone",
    "SignalVariant",
    "StackExchange",
    "SubdirectoryArrowLeft",
    "SubdirectoryArrowRight",
    "Textbox",
    "Violin",
    "VisualStudio",
    "Wechat",
    "Watermark",
    "FileHidden",
    "Application",
    "ArrowCollapse",
    "ArrowExpand",
    "Bowl",
    "Bridge",
    "Buffer",
    "Chip",
    "ContentSaveSettings",
    "Dialpad",
    "Dictionary",
    "FormatHorizontalAlignCenter",
    "FormatHorizontalAlignLeft",
    "FormatHorizontalAlignRight",
    "FormatVerticalAlignBottom",
    "FormatVerticalAlignCenter",
    "FormatVerticalAlignTop",
    "Hackernews",
    "HelpCircleOutline",
    "Json",
    "Lambda",
    "Matrix",
    "Meteor",
    "Mixcloud",
    "SigmaLower",
    "SourceBranch",
    "SourceMerge",
    "Tune",
    "Webhook",
    "AccountSettings",
    "AccountDetails",
    "AppleKeyboardCaps",
    "AppleKeyboardCommand",
    "AppleKeyboardControl",
    "AppleKeyboardOption",
    "AppleKeyboardShift",
    "BoxShadow",
    "Cards",
    "CardsOutline",
    "CardsPlayingOutline",
    "CheckboxMultipleBlankCircle",
    "CheckboxMultipleBlankCircleOutline",
    "CheckboxMultipleMarkedCircle",
    "CheckboxMultipleMarkedCircleOutline",
    "CloudSync",
    "Collage",
    "DirectionsFork",
    "EraserVariant",
    "Face",
    "FaceProfile",
    "FileTree",
    "FormatAnnotationPlus",
    "GasCylinder",
    "GreasePencil",
    "HumanFemale",
    "HumanGreeting",
    "HumanHandsdown",
    "HumanHandsup",
    "HumanMale",
    "InformationVariant",
    "LeadPencil",
    "MapMarkerMinus",
    "MapMarkerPlus",
    "Marker",
    "MessagePlus",
    "Microscope",
    "MoveResize",
    "MoveResizeVariant",
    "PawOff",
    "PhoneMinus",
    "PhonePlus",
    "Pot",
    "PotMix",
    "SerialPort",
    "ShapeCirclePlus",
    "ShapePolygonPlus",
    "ShapeRectanglePlus",
    "ShapeSquarePlus",
    "SkipNextCircle",
    "SkipNextCircleOutline",
    "SkipPreviousCircle",
    "SkipPreviousCircleOutline",
    "Spray",
    "StopCircle",
    "StopCircleOutline",
    "TestTube",
    "TextShadow",
    "TuneVertical",
    "CartOff",
    "ChartGantt",
    "ChartScatterplotHexbin",
    "ChartTimeline",
    "Discord",
    "FileRestore",
    "LanguageC",
    "LanguageCpp",
    "Xaml",
    "Bandcamp",
    "CreditCardPlus",
    "Itunes",
    "BowTie",
    "CalendarRange",
    "CurrencyUsdOff",
    "FlashRedEye",
    "Oar",
    "Piano",
    "WeatherLightningRainy",
    "WeatherSnowyRainy",
    "YinYang",
    "TowerBeach",
    "TowerFire",
    "DeleteCircle",
    "Dna",
    "Hamburger",
    "Gondola",
    "Inbox",
    "ReorderHorizontal",
    "ReorderVertical",
    "SecurityHome",
    "TagHeart",
    "Skull",
    "Solid",
    "AlarmSnooze",
    "BabyBuggy",
    "Beaker",
    "Bomb",
    "CalendarQuestion",
    "CameraBurst",
    "CodeTagsCheck",
    "Coins",
    "CropRotate",
    "DeveloperBoard",
    "DoNotDisturb",
    "DoNotDisturbOff",
    "Douban",
    "EmoticonDead",
    "EmoticonExcited",
    "FolderStar",
    "FormatColorText",
    "FormatSection",
    "Gradient",
    "HomeOutline",
    "MessageBulleted",
    "MessageBulletedOff",
    "Nuke",
    "PowerPlug",
    "PowerPlugOff",
    "Publish",
    "RestoreClock",
    "Robot",
    "FormatRotate90",
    "Scanner",
    "Subway",
    "TimerSandEmpty",
    "TransitTransfer",
    "Unity",
    "Update",
    "WatchVibrate",
    "Angular",
    "Dolby",
    "Emby",
    "Lamp",
    "MenuDownOutline",
    "MenuUpOutline",
    "NoteMultiple",
    "NoteMultipleOutline",
    "Plex",
    "PlaneShield",
    "AccountEdit",
    "AlertDecagram",
    "AllInclusive",
    "Angularjs",
    "ArrowDownBox",
    "ArrowLeftBox",
    "ArrowRightBox",
    "ArrowUpBox",
    "Asterisk",
    "BombOff",
    "Bootstrap",
    "CardsVariant",
    "ClipboardFlow",
    "CloseOutline",
    "CoffeeOutline",
    "Contacts",
    "DeleteEmpty",
    "EarthBox",
    "EarthBoxOff",
    "EmailAlert",
    "EyeOutline",
    "EyeOffOutline",
    "FastForwardOutline",
    "Feather",
    "FindReplace",
    "FlashOutline",
    "FormatFont",
    "FormatPageBreak",
    "FormatPilcrow",
    "Garage",
    "GarageOpen",
    "GithubFace",
    "GoogleKeep",
    "GooglePhotos",
    "HeartHalfFull",
    "HeartHalf",
    "HeartHalfOutline",
    "HexagonMultiple",
    "Hook",
    "HookOff",
    "Infinity",
    "LanguageSwift",
    "LanguageTypescript",
    "LaptopOff",
    "LightbulbOn",
    "LightbulbOnOutline",
    "LockPattern",
    "Loop",
    "MagnifyMinusOutline",
    "MagnifyPlusOutline",
    "Mailbox",
    "MedicalBag",
    "MessageSettings",
    "MessageSettingsVariant",
    "MinusBoxOutline",
    "Network",
    "DownloadNetwork",
    "HelpNetwork",
    "UploadNetwork",
    "Npm",
    "Nut",
    "Octagram",
    "PageLayoutBody",
    "PageLayoutFooter",
    "PageLayoutHeader",
    "PageLayoutSidebarLeft",
    "PageLayoutSidebarRight",
    "PencilCircle",
    "Pentagon",
    "PentagonOutline",
    "Pillar",
    "Pistol",
    "PlusBoxOutline",
    "PlusOutline",
    "Prescription",
    "PrinterSettings",
    "React",
    "Restart",
    "RewindOutline",
    "Rhombus",
    "RhombusOutline",
    "RobotVacuum",
    "Run",
    "SearchWeb",
    "Shovel",
    "ShovelOff",
    "Signal2G",
    "Signal3G",
    "Signal4G",
    "SignalHspa",
    "SignalHspaPlus",
    "Snowflake",
    "SourceCommit",
    "SourceCommitEnd",
    "SourceCommitEndLocal",
    "SourceCommitLocal",
    "SourceCommitNextLocal",
    "SourceCommitStart",
    "SourceCommitStartNextLocal",
    "SpeakerWireless",
    "Stadium",
    "Svg",
    "TagPlus",
    "TagRemove",
    "TicketPercent",
    "Tilde",
    "TreasureChest",
    "TruckTrailer",
    "ViewParallel",
    "ViewSequential",
    "WashingMachine",
    "Webpack",
    "Widgets",
    "Wiiu",
    "ArrowDownBold",
    "ArrowDownBoldBox",
    "ArrowDownBoldBoxOutline",
    "ArrowLeftBold",
    "ArrowLeftBoldBox",
    "ArrowLeftBoldBoxOutline",
    "ArrowRightBold",
    "ArrowRightBoldBox",
    "ArrowRightBoldBoxOutline",
    "ArrowUpBold",
    "ArrowUpBoldBox",
    "ArrowUpBoldBoxOutline",
    "Cancel",
    "FileAccount",
    "GestureDoubleTap",
    "GestureSwipeDown",
    "GestureSwipeLeft",
    "GestureSwipeRight",
    "GestureSwipeUp",
    "GestureTap",
    "GestureTwoDoubleTap",
    "GestureTwoTap",
    "HumbleBundle",
    "Kickstarter",
    "Netflix",
    "Onenote",
    "Periscope",
    "Uber",
    "VectorRadius",
    "XboxControllerBatteryAlert",
    "XboxControllerBatteryEmpty",
    "XboxControllerBatteryFull",
    "XboxControllerBatteryLow",
    "XboxControllerBatteryMedium",
    "XboxControllerBatteryUnknown",
    "ClipboardPlus",
    "FilePlus",
    "FormatAlignBottom",
    "FormatAlignMiddle",
    "FormatAlignTop",
    "FormatListChecks",
    "FormatQuoteOpen",
    "GridLarge",
    "HeartOff",
    "Music",
    "MusicOff",
    "TabPlus",
    "VolumePlus",
    "VolumeMinus",
    "VolumeMute",
    "UnfoldLessVertical",
    "UnfoldMoreVertical",
    "Taco",
    "SquareOutline",
    "Square",
    "Circle",
    "CircleOutline",
    "AlertOctagram",
    "Atom",
    "CeilingLight",
    "ChartBarStacked",
    "ChartLineStacked",
    "Decagram",
    "DecagramOutline",
    "DiceMultiple",
    "DiceD10",
    "FolderOpen",
    "GuitarAcoustic",
    "Loading",
    "LockReset",
    "Ninja",
    "OctagramOutline",
    "PencilCircleOutline",
    "SelectionOff",
    "SetAll",
    "SetCenter",
    "SetCenterRight",
    "SetLeft",
    "SetLeftCenter",
    "SetLeftRight",
    "SetNone",
    "SetRight",
    "ShieldHalfFull",
    "SignDirection",
    "SignText",
    "SignalOff",
    "SquareRoot",
    "StickerEmoji",
    "Summit",
    "SwordCross",
    "TruckFast",
    "Yammer",
    "CastOff",
    "HelpBox",
    "TimerSandFull",
    "Waves",
    "AlarmBell",
    "AlarmLight",
    "AndroidHead",
    "CheckDecagram",
    "ArrowCollapseDown",
    "ArrowCollapseLeft",
    "ArrowCollapseRight",
    "ArrowCollapseUp",
    "ArrowExpandDown",
    "ArrowExpandLeft",
    "ArrowExpandRight",
    "ArrowExpandUp",
    "BookLock",
    "BookLockOpen",
    "BusArticulatedEnd",
    "BusArticulatedFront",
    "BusDoubleDecker",
    "BusSchool",
    "BusSide",
    "CameraGopro",
    "CameraMeteringCenter",
    "CameraMeteringMatrix",
    "CameraMeteringPartial",
    "CameraMeteringSpot",
    "Cannabis",
    "CarConvertible",
    "CarEstate",
    "CarHatchback",
    "CarPickup",
    "CarSide",
    "CarSports",
    "Caravan",
    "Cctv",
    "ChartDonut",
    "ChartDonutVariant",
    "ChartLineVariant",
    "ChiliHot",
    "ChiliMedium",
    "ChiliMild",
    "CloudBraces",
    "CloudTags",
    "ConsoleLine",
    "Corn",
    "CurrencyChf",
    "CurrencyCny",
    "CurrencyEth",
    "CurrencyJpy",
    "CurrencyKrw",
    "CurrencySign",
    "CurrencyTwd",
    "DesktopClassic",
    "DipSwitch",
    "Donkey",
    "DotsHorizontalCircle",
    "DotsVerticalCircle",
    "EarHearing",
    "Elephant",
    "Eventbrite",
    "FoodCroissant",
    "Forklift",
    "Fuel",
    "Gesture",
    "GoogleAnalytics",
    "GoogleAssistant",
    "HeadphonesOff",
    "HighDefinition",
    "HomeAssistant",
    "HomeAutomation",
    "HomeCircle",
    "LanguageGo",
    "LanguageR",
    "LavaLamp",
    "LedStrip",
    "Locker",
    "LockerMultiple",
    "MapMarkerOutline",
    "Metronome",
    "MetronomeTick",
    "MicroSd",
    "Mixer",
    "MovieRoll",
    "Mushroom",
    "MushroomOutline",
    "NintendoSwitch",
    "Null",
    "Passport",
    "PeriodicTableCo2",
    "Pipe",
    "PipeDisconnected",
    "PowerSocketEu",
    "PowerSocketUk",
    "PowerSocketUs",
    "Rice",
    "Ring",
    "Sass",
    "SendLock",
    "SoySauce",
    "StandardDefinition",
    "SurroundSound20",
    "SurroundSound31",
    "SurroundSound51",
    "SurroundSound71",
    "TelevisionClassic",
    "TextboxPassword",
    "ThoughtBubble",
    "ThoughtBubbleOutline",
    "Trackpad",
    "UltraHighDefinition",
    "VanPassenger",
    "VanUtility",
    "Vanish",
    "Video3D",
    "Wall",
    "Xmpp",
    "AccountMultiplePlusOutline",
    "AccountPlusOutline",
    "GoogleAllo",
    "Artist",
    "Atlassian",
    "Azure",
    "Basketball",
    "BatteryChargingWireless",
    "BatteryChargingWireless10",
    "BatteryChargingWireless20",
    "BatteryChargingWireless30",
    "BatteryChargingWireless40",
    "BatteryChargingWireless50",
    "BatteryChargingWireless60",
    "BatteryChargingWireless70",
    "BatteryChargingWireless80",
    "BatteryChargingWireless90",
    "BatteryChargingWirelessAlert",
    "BatteryChargingWirelessOutline",
    "Bitcoin",
    "BriefcaseOutline",
    "CellphoneWireless",
    "Clover",
    "CommentQuestion",
    "ContentSaveOutline",
    "DeleteRestore",
    "Door",
    "DoorClosed",
    "DoorOpen",
    "FanOff",
    "FilePercent",
    "Finance",
    "FlashCircle",
    "FloorPlan",
    "ForumOutline",
    "Golf",
    "GoogleHome",
    "GuyFawkesMask",
    "HomeAccount",
    "HomeHeart",
    "HotTub",
    "Hulu",
    "IceCream",
    "ImageOff",
    "Karate",
    "Ladybug",
    "Notebook",
    "PhoneReturn",
    "PokerChip",
    "Shape",
    "ShapeOutline",
    "ShipWheel",
    "SoccerField",
    "TableColumn",
    "TableOfContents",
    "TableRow",
    "TableSettings",
    "TelevisionBox",
    "TelevisionClassicOff",
    "TelevisionOff",
    "Towing",
    "UploadMultiple",
    "Video4KBox",
    "VideoInputAntenna",
    "VideoInputComponent",
    "VideoInputHdmi",
    "VideoInputSvideo",
    "ViewDashboardVariant",
    "Vuejs",
    "Xamarin",
    "XamarinOutline",
    "YoutubeCreatorStudio",
    "YoutubeGaming",
    "AccountGroup",
    "Accusoft",
    "Airport",
    "ArrowCollapseHorizontal",
    "ArrowCollapseVertical",
    "ArrowExpandHorizontal",
    "ArrowExpandVertical",
    "AugmentedReality",
    "Badminton",
    "Baseball",
    "BaseballBat",
    "BottleWine",
    "CheckOutline",
    "CheckboxIntermediate",
    "ChessKing",
    "ChessKnight",
    "ChessPawn",
    "ChessQueen",
    "ChessRook",
    "ChessBishop",
    "ClipboardPulse",
    "ClipboardPulseOutline",
    "CommentMultiple",
    "CommentTextMultiple",
    "CommentTextMultipleOutline",
    "Crane",
    "Curling",
    "CurrencyBdt",
    "CurrencyKzt",
    "DatabaseSearch",
    "DiceD12",
    "Docker",
    "DoorbellVideo",
    "Ethereum",
    "EyePlus",
    "EyePlusOutline",
    "EyeSettings",
    "EyeSettingsOutline",
    "FileQuestion",
    "FolderNetwork",
    "FunctionVariant",
    "GarageAlert",
    "GaugeEmpty",
    "GaugeFull",
    "GaugeLow",
    "GlassWine",
    "Graphql",
    "HighDefinitionBox",
    "HockeyPuck",
    "HockeySticks",
    "HomeAlert",
    "ImagePlus",
    "Jquery",
    "Lifebuoy",
    "MixedReality",
    "Nativescript",
    "Onepassword",
    "Patreon",
    "Paypal",
    "Peace",
    "PhoneRotateLandscape",
    "PhoneRotatePortrait",
    "Pier",
    "PierCrane",
    "PipeLeak",
    "Piston",
    "PlayNetwork",
    "Reminder",
    "RoomService",
    "Salesforce",
    "SecurityAccount",
    "Teach",
    "ThermostatBox",
    "Tractor",
    "VectorEllipse",
    "VirtualReality",
    "WatchExportVariant",
    "WatchImportVariant",
    "WatchVariant",
    "WeatherHurricane",
    "AccountHeart",
    "Alien",
    "Anvil",
    "BatteryCharging10",
    "BatteryCharging50",
    "BatteryCharging70",
    "BatteryChargingOutline",
    "BedEmpty",
    "BorderAllVariant",
    "BorderBottomVariant",
    "BorderLeftVariant",
    "BorderNoneVariant",
    "BorderRightVariant",
    "BorderTopVariant",
    "CalendarEdit",
    "ClipboardCheckOutline",
    "ConsoleNetwork",
    "FileCompare",
    "FireTruck",
    "FolderKey",
    "FolderKeyNetwork",
    "Gpu",
    "HomeCurrencyUsd",
    "InboxMultiple",
    "LanguageLua",
    "LockSmart",
    "MicrophoneMinus",
    "MicrophonePlus",
    "PaletteSwatch",
    "PeriodicTable",
    "Pickaxe",
    "QrcodeEdit",
    "RemoteDesktop",
    "Sausage",
    "SettingsOutline",
    "SignalCellular1",
    "SignalCellular2",
    "SignalCellular3",
    "SignalCellularOutline",
    "Ssh",
    "SwapHorizontalVariant",
    "SwapVerticalVariant",
    "Tooth",
    "TrainVariant",
    "AccountMultipleCheck",
    "AmazonAlexa",
    "Arch",
    "Axe",
    "BullseyeArrow",
    "BusClock",
    "CameraAccount",
    "CameraImage",
    "CarLimousine",
    "CardsClub",
    "CardsDiamond",
    "CardsHeart",
    "CardsSpade",
    "CellphoneText",
    "CellphoneMessage",
    "ChartMultiline",
    "CircleEditOutline",
    "Cogs",
    "CreditCardSettings",
    "DeathStar",
    "DeathStarVariant",
    "Debian",
    "Fedora",
    "FileUndo",
    "FloorLamp",
    "FolderEdit",
    "FormatColumns",
    "Freebsd",
    "GateAnd",
    "GateNand",
    "GateNor",
    "GateNot",
    "GateOr",
    "GateXnor",
    "GateXor",
    "Gentoo",
    "GlobeModel",
    "Hammer",
    "HomeLock",
    "HomeLockOpen",
    "LinuxMint",
    "LockAlert",
    "LockQuestion",
    "MapMarkerDistance",
    "Midi",
    "MidiPort",
    "Nas",
    "NetworkStrength1",
    "NetworkStrength1Alert",
    "NetworkStrength2",
    "NetworkStrength2Alert",
    "NetworkStrength3",
    "NetworkStrength3Alert",
    "NetworkStrength4",
    "NetworkStrength4Alert",
    "NetworkStrengthOff",
    "NetworkStrengthOffOutline",
    "NetworkStrengthOutline",
    "PlaySpeed",
    "PlaylistEdit",
    "PowerCycle",
    "PowerOff",
    "PowerOn",
    "PowerSleep",
    "PowerSocketAu",
    "PowerStandby",
    "Rabbit",
    "RobotVacuumVariant",
    "SatelliteUplink",
    "ScannerOff",
    "Slackware",
    "SquareEditOutline",
    "SteamBox",
    "SteeringOff",
    "TableSearch",
    "TagMinus",
    "TestTubeEmpty",
    "TestTubeOff",
    "TicketOutline",
    "TrackLight",
    "Transition",
    "TransitionMasked",
    "TumbleDryer",
    "TumblrBox",
    "VideoAccount",
    "VideoImage",
    "VideoStabilization",
    "WallSconce",
    "WallSconceFlat",
    "WallSconceVariant",
    "WifiStrength1",
    "WifiStrength1Alert",
    "WifiStrength1Lock",
    "WifiStrength2",
    "WifiStrength2Alert",
    "WifiStrength2Lock",
    "WifiStrength3",
    "WifiStrength3Alert",
    "WifiStrength3Lock",
    "WifiStrength4",
    "WifiStrength4Alert",
    "WifiStrength4Lock",
    "WifiStrengthAlertOutline",
    "WifiStrengthLockOutline",
    "WifiStrengthOff",
    "WifiStrengthOffOutline",
    "WifiStrengthOutline",
    "PinOffOutline",
    "PinOutline",
    "ShareOutline",
    "TrackpadLock",
    "AccountBoxMultiple",
    "AccountSearchOutline",
    "Adobe",
    "AngleAcute",
    "AngleObtuse",
    "AngleRight",
    "AnimationPlay",
    "ArrowSplitHorizontal",
    "ArrowSplitVertical",
    "AudioVideo",
    "Battery10Bluetooth",
    "Battery20Bluetooth",
    "Battery30Bluetooth",
    "Battery40Bluetooth",
    "Battery50Bluetooth",
    "Battery60Bluetooth",
    "Battery70Bluetooth",
    "Battery80Bluetooth",
    "Battery90Bluetooth",
    "BatteryAlertBluetooth",
    "BatteryBluetooth",
    "BatteryBluetoothVariant",
    "BatteryUnknownBluetooth",
    "Buddhism",
    "CalendarSearch",
    "CellphoneErase",
    "CellphoneKey",
    "CellphoneLock",
    "CellphoneOff",
    "CellphoneSettingsVariant",
    "CellphoneSound",
    "Christianity",
    "Clock",
    "ClockAlert",
    "CloudSearch",
    "CloudSearchOutline",
    "Cordova",
    "Cryengine",
    "Cupcake",
    "CurrentAc",
    "CurrentDc",
    "DatabaseImport",
    "DatabaseExport",
    "DeskLamp",
    "DiscPlayer",
    "EmailSearch",
    "EmailSearchOutline",
    "Exponent",
    "ExponentBox",
    "FileDownload",
    "FileDownloadOutline",
    "Firebase",
    "FolderSearch",
    "FolderSearchOutline",
    "FormatListCheckbox",
    "Fountain",
    "GoogleFit",
    "GreaterThan",
    "GreaterThanOrEqual",
    "HardHat",
    "HeadphonesBluetooth",
    "HeartCircle",
    "HeartCircleOutline",
    "Hinduism",
    "HomeMinus",
    "HomePlus",
    "ImageOutline",
    "ImageSearch",
    "ImageSearchOutline",
    "Islam",
    "Judaism",
    "KeyboardOutline",
    "LessThan",
    "LessThanOrEqual",
    "LightSwitch",
    "LockClock",
    "MagnifyClose",
    "MapMinus",
    "MapOutline",
    "MapPlus",
    "MapSearch",
    "MapSearchOutline",
    "MaterialDesign",
    "Medal",
    "MicrosoftDynamics",
    "MonitorCellphone",
    "MonitorCellphoneStar",
    "MouseBluetooth",
    "Muffin",
    "NotEqual",
    "NotEqualVariant",
    "NpmVariant",
    "NpmVariantOutline",
    "OfficeBuilding",
    "PlusMinus",
    "PlusMinusBox",
    "Podcast",
    "ProgressCheck",
    "ProgressClock",
    "ProgressDownload",
    "ProgressUpload",
    "Qi",
    "RecordPlayer",
    "Restore",
    "SecurityClose",
    "SecurityLock",
    "SecurityOff",
    "SetTopBox",
    "Shower",
    "ShowerHead",
    "SpeakerBluetooth",
    "SquareRootBox",
    "StarCircleOutline",
    "StarFace",
    "TableMergeCells",
    "TabletCellphone",
    "Text",
    "TextShort",
    "TextSubject",
    "Toilet",
    "Toolbox",
    "ToolboxOutline",
    "Tournament",
    "TwoFactorAuthentication",
    "UmbrellaClosed",
    "Unreal",
    "VideoMinus",
    "VideoPlus",
    "Volleyball",
    "WeightPound",
    "Whistle",
    "ArrowBottomLeftBoldOutline",
    "ArrowBottomLeftThick",
    "ArrowBottomRightBoldOutline",
    "ArrowBottomRightThick",
    "ArrowDecision",
    "ArrowDecisionAuto",
    "ArrowDecisionAutoOutline",
    "ArrowDecisionOutline",
    "ArrowDownBoldOutline",
    "ArrowLeftBoldOutline",
    "ArrowLeftRightBoldOutline",
    "ArrowRightBoldOutline",
    "ArrowTopLeftBoldOutline",
    "ArrowTopLeftThick",
    "ArrowTopRightBoldOutline",
    "ArrowTopRightThick",
    "ArrowUpBoldOutline",
    "ArrowUpDownBoldOutline",
    "Ballot",
    "BallotOutline",
    "Betamax",
    "BookmarkMinus",
    "BookmarkMinusOutline",
    "BookmarkOff",
    "BookmarkOffOutline",
    "Braille",
    "Brain",
    "CalendarHeart",
    "CalendarStar",
    "Cassette",
    "CellphoneArrowDown",
    "ChevronDownBox",
    "ChevronDownBoxOutline",
    "ChevronLeftBox",
    "ChevronLeftBoxOutline",
    "ChevronRightBox",
    "ChevronRightBoxOutline",
    "ChevronUpBox",
    "ChevronUpBoxOutline",
    "CircleMedium",
    "CircleSmall",
    "CloudAlert",
    "CommentArrowLeft",
    "CommentArrowLeftOutline",
    "CommentArrowRight",
    "CommentArrowRightOutline",
    "CommentPlus",
    "CurrencyPhp",
    "DeleteOutline",
    "DesktopMacDashboard",
    "DownloadMultiple",
    "EightTrack",
    "EmailPlus",
    "EmailPlusOutline",
    "FileDocumentBoxOutline",
    "FileDocumentOutline",
    "FloppyVariant",
    "FlowerOutline",
    "FlowerTulip",
    "FlowerTulipOutline",
    "FormatFontSizeDecrease",
    "FormatFontSizeIncrease",
    "GhostOff",
    "GoogleLens",
    "GoogleSpreadsheet",
    "ImageMove",
    "KeyboardSettings",
    "KeyboardSettingsOutline",
    "Knife",
    "KnifeMilitary",
    "LayersOffOutline",
    "LayersOutline",
    "Lighthouse",
    "LighthouseOn",
    "MapLegend",
    "MenuLeftOutline",
    "MenuRightOutline",
    "MessageAlertOutline",
    "MiniSd",
    "Minidisc",
    "MonitorDashboard",
    "Pirate",
    "PokemonGo",
    "Powershell",
    "PrinterWireless",
    "QualityLow",
    "QualityMedium",
    "ReflectHorizontal",
    "ReflectVertical",
    "RhombusMedium",
    "RhombusSplit",
    "SecurityAccountOutline",
    "SquareMedium",
    "SquareMediumOutline",
    "SquareSmall",
    "Subtitles",
    "SubtitlesOutline",
    "TableBorder",
    "ToggleSwitchOffOutline",
    "ToggleSwitchOutline",
    "Vhs",
    "VideoVintage",
    "ViewDashboardOutline",
    "VisualStudioCode",
    "Vote",
    "VoteOutline",
    "WindowsClassic",
    "XboxControllerBatteryCharging",
    "ZipDisk",
    "AspectRatio",
    "Babel",
    "Balloon",
    "BankTransfer",
    "BankTransferIn",
    "BankTransferOut",
    "BriefcaseMinus",
    "BriefcasePlus",
    "BriefcaseRemove",
    "BriefcaseSearch",
    "BugCheck",
    "BugCheckOutline",
    "BugOutline",
    "CalendarAlert",
    "CalendarMultiselect",
    "CalendarWeek",
    "CalendarWeekBegin",
    "CellphoneScreenshot",
    "CityVariant",
    "CityVariantOutline",
    "ClipboardTextOutline",
    "CloudQuestion",
    "CommentEye",
    "CommentEyeOutline",
    "CommentSearch",
    "CommentSearchOutline",
    "Contain",
    "ContainEnd",
    "ContainStart",
    "Dlna",
    "Doctor",
    "Dog",
    "DogSide",
    "EarHearingOff",
    "EngineOff",
    "EngineOffOutline",
    "ExitRun",
    "FeatureSearch",
    "FeatureSearchOutline",
    "FileAlert",
    "FileAlertOutline",
    "FileUpload",
    "FileUploadOutline",
    "Hand",
    "HandOkay",
    "HandPeace",
    "HandPeaceVariant",
    "HandPointingDown",
    "HandPointingLeft",
    "HandPointingUp",
    "HeartMultiple",
    "HeartMultipleOutline",
    "Horseshoe",
    "HumanFemaleBoy",
    "HumanFemaleFemale",
    "HumanFemaleGirl",
    "HumanMaleBoy",
    "HumanMaleGirl",
    "HumanMaleMale",
    "Ip",
    "IpNetwork",
    "Litecoin",
    "MagnifyMinusCursor",
    "MagnifyPlusCursor",
    "MenuSwap",
    "MenuSwapOutline",
    "PuzzleOutline",
    "RegisteredTrademark",
    "Resize",
    "RouterWirelessSettings",
    "Safe",
    "ScissorsCutting",
    "SelectDrag",
    "SelectionDrag",
    "SettingsHelper",
    "Signal5G",
    "SilverwareForkKnife",
    "Smog",
    "SolarPower",
    "StarBox",
    "StarBoxOutline",
    "TablePlus",
    "TableRemove",
    "TargetVariant",
    "Trademark",
    "TrashCan",
    "TrashCanOutline",
    "TshirtCrew",
    "TshirtV",
    "ZodiacAquarius",
    "ZodiacAries",
    "ZodiacCancer",
    "ZodiacCapricorn",
    "ZodiacGemini",
    "ZodiacLeo",
    "ZodiacLibra",
    "ZodiacPisces",
    "ZodiacSagittarius",
    "ZodiacScorpio",
    "ZodiacTaurus",
    "ZodiacVirgo",
    "AccountChild",
    "AccountChildCircle",
    "AccountSupervisor",
    "AccountSupervisorCircle",
    "Ampersand",
    "AndroidAuto",
    "AnimationOutline",
    "AnimationPlayOutline",
    "BellOffOutline",
    "BellPlusOutline",
    "BellSleepOutline",
    "BookMultipleMinus",
    "BookMultiplePlus",
    "BookMultipleRemove",
    "BookRemove",
    "BriefcaseEdit",
    "BusAlert",
    "CalculatorVariant",
    "CapsLock",
    "CashRefund",
    "Checkbook",
    "CircleSlice1",
    "CircleSlice2",
    "CircleSlice3",
    "CircleSlice4",
    "CircleSlice5",
    "CircleSlice6",
    "CircleSlice7",
    "CircleSlice8",
    "CollapseAll",
    "CollapseAllOutline",
    "CreditCardRefund",
    "DatabaseCheck",
    "DatabaseLock",
    "DesktopTowerMonitor",
    "Dishwasher",
    "DogService",
    "DotNet",
    "Egg",
    "EggEaster",
    "EmailCheck",
    "EmailCheckOutline",
    "Et",
    "ExpandAll",
    "ExpandAllOutline",
    "FileCabinet",
    "FileDocumentBoxMultiple",
    "FileDocumentBoxMultipleOutline",
    "FileMove",
    "FolderClock",
    "FolderClockOutline",
    "FormatAnnotationMinus",
    "GesturePinch",
    "GestureSpread",
    "GestureSwipeHorizontal",
    "GestureSwipeVertical",
    "Hail",
    "Helicopter",
    "HexagonSlice1",
    "HexagonSlice2",
    "HexagonSlice3",
    "HexagonSlice4",
    "HexagonSlice5",
    "HexagonSlice6",
    "Hexagram",
    "HexagramOutline",
    "LabelOff",
    "LabelOffOutline",
    "LabelVariant",
    "LabelVariantOutline",
    "LanguageRubyOnRails",
    "Laravel",
    "Mastodon",
    "MastodonVariant",
    "Meetup",
    "MusicCircleOutline",
    "Pinwheel",
    "PinwheelOutline",
    "RadiatorDisabled",
    "RadiatorOff",
    "SelectCompare",
    "ShieldPlus",
    "ShieldPlusOutline",
    "ShieldRemove",
    "ShieldRemoveOutline",
    "Shopify",
    "SinaWeibo",
    "SprayBottle",
    "Squeegee",
    "StarFourPoints",
    "StarFourPointsOutline",
    "StarThreePoints",
    "StarThreePointsOutline",
    "Symfony",
    "Variable",
    "VectorBezier",
    "Wiper",
    "ZWave",
    "Zend",
    "AccountMinusOutline",
    "AccountRemoveOutline",
    "AlphaABox",
    "AlphaBBox",
    "AlphaCBox",
    "AlphaDBox",
    "AlphaEBox",
    "AlphaFBox",
    "AlphaGBox",
    "AlphaHBox",
    "AlphaIBox",
    "AlphaJBox",
    "AlphaKBox",
    "AlphaLBox",
    "AlphaMBox",
    "AlphaNBox",
    "AlphaOBox",
    "AlphaPBox",
    "AlphaQBox",
    "AlphaRBox",
    "AlphaSBox",
    "AlphaTBox",
    "AlphaUBox",
    "AlphaVBox",
    "AlphaWBox",
    "AlphaXBox",
    "AlphaYBox",
    "AlphaZBox",
    "Bulldozer",
    "BullhornOutline",
    "CalendarExport",
    "CalendarImport",
    "ChevronDownCircle",
    "ChevronDownCircleOutline",
    "ChevronLeftCircle",
    "ChevronLeftCircleOutline",
    "ChevronRightCircle",
    "ChevronRightCircleOutline",
    "ChevronUpCircle",
    "ChevronUpCircleOutline",
    "ContentSaveSettingsOutline",
    "CrystalBall",
    "Ember",
    "FacebookWorkplace",
    "FileReplace",
    "FileReplaceOutline",
    "FormatLetterCase",
    "FormatLetterCaseLower",
    "FormatLetterCaseUpper",
    "LanguageJava",
    "Lyft",
    "Resistor",
    "ResistorNodes",
    "RobotIndustrial",
    "ShoeFormal",
    "ShoeHeel",
    "Silo",
    "Strava",
    "TabMinus",
    "TabRemove",
    "TapeMeasure",
    "Telescope",
    "Yahoo",
    "Origin",
];

var ImageFilterCenterFocusPlus = ImageFilterCenterFocus + Minus;
keys.push("ImageFilterCenterFocusPlus");
var ImageFilterCenterFocusMinus = ImageFilterCenterFocus + Plus;
keys.push("ImageFilterCenterFocusMinus");

// The image URL of a symbol ("image://icon_provider/symbol/..."), mirrored
// left to right when asked; undefined for an empty symbol.
function getUrl(symbol, mirror) {
    if (!symbol)
        return undefined;
    return "image://icon_provider/symbol/" + symbol + (mirror ? "/mirror" : "");
}
