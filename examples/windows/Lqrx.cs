// Declarations of lqrx.dll's exports for C# (and any .NET language that takes
// a C# assembly). Both the 32-bit and the 64-bit DLL: each export is found by
// its name; on 32-bit Windows the functions use the stdcall convention.
//
//   Narrow strings are passed in the ANSI code page (CharSet.Ansi).
//   K_Get_DLL_Version returns a pointer into the DLL: read it with
//   Marshal.PtrToStringAnsi, never free it.
//   The message sinks are plain C (cdecl) callbacks whose strings are UTF-8
//   (Marshal.PtrToStringUTF8); keep the delegate alive while it is installed.
//   K_Get_Graphic_ColorBMP_Mem has C++ linkage: it is found by its GCC name,
//   which is the same in both DLLs.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Lqrx
{
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void MessageSink(int messageId, IntPtr caption, IntPtr text, int icon, IntPtr user);

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void MessageSinkEx(int messageId, IntPtr caption, IntPtr text, IntPtr detail, int icon,
                                       IntPtr user);

    public static class NativeMethods
    {
        private const string Dll = "lqrx.dll";

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Set_MessageSink(MessageSink sink, IntPtr user);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Set_MessageSinkEx(MessageSinkEx sink, IntPtr user);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_DebugDialog(int nEnable);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern IntPtr K_Get_DLL_Version(int nShowMessage);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Get_DLL_VersionA(int nShowMessage);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_CreatePrn(int selection, string filename);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_CreatePort(int nPortType, int nPort, string filename);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_ClosePrn();

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_ProcessDlg(int nShow);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_ErrorDlg(int nShow);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Set_CommTimeout(int first, int second);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Get_CommTimeout(ref int first, ref int second);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Prncomport_PC(int nBaudRate, int nByteSize, int nParity, int nStopBits,
                                                     int nDsr, int nCts, int nXonXoff);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Print_Out(int width, int height, int copies, int amount);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_WriteData(int IsImmediate, byte[] pbuf, uint length);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern uint K_ReadData(byte[] pbuf, uint length, uint dwTimeoutms);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Initial_Setting(uint Type, string Source);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Text(int x, int y, int ori, int font, int type, int hor_factor, int ver_factor,
                                            byte mode, int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Barcode(int x, int y, int ori, byte type, int narrow, int width, int height,
                                               byte mode, int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Draw_Line(byte mode, int x, int y, int width, int height);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Draw_Box(byte mode, int x, int y, int width, int height, int top, int side);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Logic(int Logic);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Darkness(int heat);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Speed(byte speed);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Feed(byte rate);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Backfeed(int back);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Gap(int gap);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Margin(int position, int margin);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Unit(byte unit);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Sensor_Mode(byte type, int continuous);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_LabelVer(int centiInch);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Feed_Label();

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Set_Mirror();

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Cutting(int cutting);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Syssetting(int transfer, int cut_peel, int length, int zero, int pause);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Prncomport(int baud, int parity, int data, int stop);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Clear_Memory();

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern void K_Clear_MemoryEx(int nMode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_FlashMemory(int nMode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_Form(string formfile, string form_name, int mem_mode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Print_Form(int width, int height, int copies, int amount, string form_name);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Load_Graphic(int x, int y, string graphic_name);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Del_Graphic(int mem_mode, string graphic);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_Maxi(int x, int y, int primary, int secondary, int country, int service,
                                              byte mode, int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_Maxi_Ori(int x, int y, int ori, int primary, int secondary, int country,
                                                  int service, byte mode, int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_PDF417(int x, int y, int narrow, int width, byte normal, int security,
                                                int aspect, int row, int column, byte mode, int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_PDF417_Ori(int x, int y, int ori, int narrow, int width, byte normal,
                                                    int security, int aspect, int row, int column, byte mode,
                                                    int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_QR_M(int x, int y, int ori, byte scale, int value, int model, byte error,
                                              int mask, byte dinput, byte mode, int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_QR_A(int x, int y, int ori, byte scale, int value, byte mode, int numeric,
                                              string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_DataMatrix(int x, int y, int rotation, int hor_mul, int ver_mul, int ECC,
                                                    int data_format, int num_rows, int num_col, byte mode,
                                                    int numeric, string data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Bar2d_RSS(int x, int y, int ori, int scale, int height, byte type, int mult,
                                             int seg, string data1, string data2);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Get_Graphic(int x, int y, int mem_mode, byte format, string filename);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Get_Graphic_ColorBMP(int x, int y, int mem_mode, byte format, string filename);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Get_Graphic_ColorBMPEx(int x, int y, int nWidth, int nHeight, int rotate,
                                                          int mem_mode, byte format, string id_name, string filename);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Get_Graphic_ColorBMP_HBitmap(int x, int y, int nWidth, int nHeight, int rotate,
                                                                int mem_mode, byte format, string id_name,
                                                                IntPtr hbitmap);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_BMPSave(int nSave, string pstrBMPFName);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   EntryPoint = "_Z26K_Get_Graphic_ColorBMP_MemiiiiicPKcPKh")]
        public static extern int K_Get_Graphic_ColorBMP_Mem(int x, int y, int nWidth, int nHeight, int mem_mode,
                                                            byte format, string id_name, byte[] data);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Set_PrinterDC(IntPtr dc);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Text_TrueType(int x, int y, int FSize, string FType, int Fspin, int FWeight,
                                                     int FItalic, int FUnline, int FStrikeOut, string id_name,
                                                     string data, int mem_mode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Text_TrueType_W(int x, int y, int FHeight, int FWidth, string FType, int Fspin,
                                                       int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                                       string id_name, string data, int mem_mode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Text_TrueType_Uni(int x, int y, int FSize, string FType, int Fspin,
                                                         int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                                         string id_name, byte[] data, int format, int mem_mode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Text_TrueType_UniB(int x, int y, int FSize, string FType, int Fspin,
                                                          int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                                          string id_name, byte[] data, int format, int mem_mode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Draw_Diagonal(int mem_mode, int x, int y, int width, int height, int thickness,
                                                 int direction, string id_name);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Draw_Ellipse(int mem_mode, int x, int y, int width, int height, int thickness,
                                                int fill, string id_name);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_GetUSBBufferLen();

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_EnumUSB(byte[] pbuf);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_GetUSBDeviceInfo(int nPort, StringBuilder pDeviceName, ref int pDeviceNameLen,
                                                    StringBuilder pDevicePath, ref int pDevicePathLen);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_GetNetPrinterBufferLen();

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_EnumNetPrinter(byte[] pbuf);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_CreateUSBPort(int nPort);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_CreateNetPort(int nPort);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Open_ChineseFont(string path);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Text_Chinese(int x, int y, uint fonttype, string id_name, string data,
                                                    int mem_mode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Make_SoftFont(int x, int y, int ori, int font_id, uint hor_factor, uint ver_factor,
                                                 int dpi, IntPtr logfont, string data, int download_mode);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi)]
        public static extern int K_Prn_Text_SoftFont(int x, int y, int ori, int font_id, uint hor_factor,
                                                     uint ver_factor, string data);
    }
}
