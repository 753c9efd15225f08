' Declarations of lqrx.dll's exports for Visual Basic .NET. Both the 32-bit and
' the 64-bit DLL: each export is found by its name; Declare calls use the
' stdcall convention that the 32-bit DLL's functions have.
'
'   Narrow strings are passed in the ANSI code page (Declare Ansi).
'   K_Get_DLL_Version returns a pointer into the DLL: read it with
'   Marshal.PtrToStringAnsi, never free it.
'   The message sinks are plain C (cdecl) callbacks whose strings are UTF-8
'   (Marshal.PtrToStringUTF8); keep the delegate alive while it is installed.
'   K_Get_Graphic_ColorBMP_Mem has C++ linkage: it is found by its GCC name,
'   which is the same in both DLLs.
Imports System
Imports System.Runtime.InteropServices
Imports System.Text

Namespace Lqrx

    <UnmanagedFunctionPointer(CallingConvention.Cdecl)>
    Public Delegate Sub MessageSink(ByVal messageId As Integer, ByVal caption As IntPtr, ByVal text As IntPtr,
                                    ByVal icon As Integer, ByVal user As IntPtr)

    <UnmanagedFunctionPointer(CallingConvention.Cdecl)>
    Public Delegate Sub MessageSinkEx(ByVal messageId As Integer, ByVal caption As IntPtr, ByVal text As IntPtr,
                                      ByVal detail As IntPtr, ByVal icon As Integer, ByVal user As IntPtr)

    Public Module NativeMethods
        Public Declare Ansi Sub K_Set_MessageSink Lib "lqrx.dll" (ByVal sink As MessageSink, ByVal user As IntPtr)
        Public Declare Ansi Sub K_Set_MessageSinkEx Lib "lqrx.dll" (ByVal sink As MessageSinkEx, _
            ByVal user As IntPtr)
        Public Declare Ansi Function K_Set_DebugDialog Lib "lqrx.dll" (ByVal nEnable As Integer) As Integer
        Public Declare Ansi Function K_Get_DLL_Version Lib "lqrx.dll" (ByVal nShowMessage As Integer) As IntPtr
        Public Declare Ansi Function K_Get_DLL_VersionA Lib "lqrx.dll" (ByVal nShowMessage As Integer) As Integer
        Public Declare Ansi Function K_CreatePrn Lib "lqrx.dll" (ByVal selection As Integer, _
            ByVal filename As String) As Integer
        Public Declare Ansi Function K_CreatePort Lib "lqrx.dll" (ByVal nPortType As Integer, _
            ByVal nPort As Integer, ByVal filename As String) As Integer
        Public Declare Ansi Sub K_ClosePrn Lib "lqrx.dll" ()
        Public Declare Ansi Function K_Set_ProcessDlg Lib "lqrx.dll" (ByVal nShow As Integer) As Integer
        Public Declare Ansi Function K_Set_ErrorDlg Lib "lqrx.dll" (ByVal nShow As Integer) As Integer
        Public Declare Ansi Sub K_Set_CommTimeout Lib "lqrx.dll" (ByVal first As Integer, ByVal second As Integer)
        Public Declare Ansi Sub K_Get_CommTimeout Lib "lqrx.dll" (ByRef first As Integer, ByRef second As Integer)
        Public Declare Ansi Function K_Set_Prncomport_PC Lib "lqrx.dll" (ByVal nBaudRate As Integer, _
            ByVal nByteSize As Integer, ByVal nParity As Integer, ByVal nStopBits As Integer, _
            ByVal nDsr As Integer, ByVal nCts As Integer, ByVal nXonXoff As Integer) As Integer
        Public Declare Ansi Function K_Print_Out Lib "lqrx.dll" (ByVal width As Integer, ByVal height As Integer, _
            ByVal copies As Integer, ByVal amount As Integer) As Integer
        Public Declare Ansi Function K_WriteData Lib "lqrx.dll" (ByVal IsImmediate As Integer, _
            ByVal pbuf As Byte(), ByVal length As UInteger) As Integer
        Public Declare Ansi Function K_ReadData Lib "lqrx.dll" (ByVal pbuf As Byte(), ByVal length As UInteger, _
            ByVal dwTimeoutms As UInteger) As UInteger
        Public Declare Ansi Function K_Initial_Setting Lib "lqrx.dll" (ByVal [Type] As UInteger, _
            ByVal Source As String) As Integer
        Public Declare Ansi Function K_Prn_Text Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal font As Integer, ByVal [type] As Integer, ByVal hor_factor As Integer, _
            ByVal ver_factor As Integer, ByVal mode As Byte, ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Prn_Barcode Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal [type] As Byte, ByVal narrow As Integer, ByVal width As Integer, _
            ByVal height As Integer, ByVal mode As Byte, ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Draw_Line Lib "lqrx.dll" (ByVal mode As Byte, ByVal x As Integer, _
            ByVal y As Integer, ByVal width As Integer, ByVal height As Integer) As Integer
        Public Declare Ansi Function K_Draw_Box Lib "lqrx.dll" (ByVal mode As Byte, ByVal x As Integer, _
            ByVal y As Integer, ByVal width As Integer, ByVal height As Integer, ByVal top As Integer, _
            ByVal side As Integer) As Integer
        Public Declare Ansi Function K_Set_Logic Lib "lqrx.dll" (ByVal Logic As Integer) As Integer
        Public Declare Ansi Function K_Set_Darkness Lib "lqrx.dll" (ByVal heat As Integer) As Integer
        Public Declare Ansi Function K_Set_Speed Lib "lqrx.dll" (ByVal speed As Byte) As Integer
        Public Declare Ansi Function K_Set_Feed Lib "lqrx.dll" (ByVal rate As Byte) As Integer
        Public Declare Ansi Function K_Set_Backfeed Lib "lqrx.dll" (ByVal back As Integer) As Integer
        Public Declare Ansi Function K_Set_Gap Lib "lqrx.dll" (ByVal gap As Integer) As Integer
        Public Declare Ansi Function K_Set_Margin Lib "lqrx.dll" (ByVal position As Integer, _
            ByVal margin As Integer) As Integer
        Public Declare Ansi Function K_Set_Unit Lib "lqrx.dll" (ByVal unit As Byte) As Integer
        Public Declare Ansi Function K_Set_Sensor_Mode Lib "lqrx.dll" (ByVal [type] As Byte, _
            ByVal continuous As Integer) As Integer
        Public Declare Ansi Function K_Set_LabelVer Lib "lqrx.dll" (ByVal centiInch As Integer) As Integer
        Public Declare Ansi Sub K_Feed_Label Lib "lqrx.dll" ()
        Public Declare Ansi Sub K_Set_Mirror Lib "lqrx.dll" ()
        Public Declare Ansi Function K_Set_Cutting Lib "lqrx.dll" (ByVal cutting As Integer) As Integer
        Public Declare Ansi Function K_Set_Syssetting Lib "lqrx.dll" (ByVal transfer As Integer, _
            ByVal cut_peel As Integer, ByVal length As Integer, ByVal zero As Integer, ByVal pause As Integer) As Integer
        Public Declare Ansi Function K_Set_Prncomport Lib "lqrx.dll" (ByVal baud As Integer, _
            ByVal parity As Integer, ByVal data As Integer, ByVal [stop] As Integer) As Integer
        Public Declare Ansi Sub K_Clear_Memory Lib "lqrx.dll" ()
        Public Declare Ansi Sub K_Clear_MemoryEx Lib "lqrx.dll" (ByVal nMode As Integer)
        Public Declare Ansi Function K_Set_FlashMemory Lib "lqrx.dll" (ByVal nMode As Integer) As Integer
        Public Declare Ansi Function K_Set_Form Lib "lqrx.dll" (ByVal formfile As String, _
            ByVal form_name As String, ByVal mem_mode As Integer) As Integer
        Public Declare Ansi Function K_Print_Form Lib "lqrx.dll" (ByVal width As Integer, ByVal height As Integer, _
            ByVal copies As Integer, ByVal amount As Integer, ByVal form_name As String) As Integer
        Public Declare Ansi Function K_Load_Graphic Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal graphic_name As String) As Integer
        Public Declare Ansi Function K_Del_Graphic Lib "lqrx.dll" (ByVal mem_mode As Integer, _
            ByVal graphic As String) As Integer
        Public Declare Ansi Function K_Bar2d_Maxi Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal primary As Integer, ByVal secondary As Integer, ByVal country As Integer, _
            ByVal service As Integer, ByVal mode As Byte, ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Bar2d_Maxi_Ori Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal primary As Integer, ByVal secondary As Integer, ByVal country As Integer, _
            ByVal service As Integer, ByVal mode As Byte, ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Bar2d_PDF417 Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal narrow As Integer, ByVal width As Integer, ByVal normal As Byte, ByVal security As Integer, _
            ByVal aspect As Integer, ByVal row As Integer, ByVal column As Integer, ByVal mode As Byte, _
            ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Bar2d_PDF417_Ori Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal narrow As Integer, ByVal width As Integer, ByVal normal As Byte, _
            ByVal security As Integer, ByVal aspect As Integer, ByVal row As Integer, ByVal column As Integer, _
            ByVal mode As Byte, ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Bar2d_QR_M Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal scale As Byte, ByVal value As Integer, ByVal model As Integer, _
            ByVal [error] As Byte, ByVal mask As Integer, ByVal dinput As Byte, ByVal mode As Byte, _
            ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Bar2d_QR_A Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal scale As Byte, ByVal value As Integer, ByVal mode As Byte, _
            ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Bar2d_DataMatrix Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal rotation As Integer, ByVal hor_mul As Integer, ByVal ver_mul As Integer, ByVal ECC As Integer, _
            ByVal data_format As Integer, ByVal num_rows As Integer, ByVal num_col As Integer, ByVal mode As Byte, _
            ByVal numeric As Integer, ByVal data As String) As Integer
        Public Declare Ansi Function K_Bar2d_RSS Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal scale As Integer, ByVal height As Integer, ByVal [type] As Byte, _
            ByVal mult As Integer, ByVal seg As Integer, ByVal data1 As String, ByVal data2 As String) As Integer
        Public Declare Ansi Function K_Get_Graphic Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal mem_mode As Integer, ByVal format As Byte, ByVal filename As String) As Integer
        Public Declare Ansi Function K_Get_Graphic_ColorBMP Lib "lqrx.dll" (ByVal x As Integer, _
            ByVal y As Integer, ByVal mem_mode As Integer, ByVal format As Byte, ByVal filename As String) As Integer
        Public Declare Ansi Function K_Get_Graphic_ColorBMPEx Lib "lqrx.dll" (ByVal x As Integer, _
            ByVal y As Integer, ByVal nWidth As Integer, ByVal nHeight As Integer, ByVal rotate As Integer, _
            ByVal mem_mode As Integer, ByVal format As Byte, ByVal id_name As String, ByVal filename As String) As Integer
        Public Declare Ansi Function K_Get_Graphic_ColorBMP_HBitmap Lib "lqrx.dll" (ByVal x As Integer, _
            ByVal y As Integer, ByVal nWidth As Integer, ByVal nHeight As Integer, ByVal rotate As Integer, _
            ByVal mem_mode As Integer, ByVal format As Byte, ByVal id_name As String, ByVal hbitmap As IntPtr) As Integer
        Public Declare Ansi Function K_Set_BMPSave Lib "lqrx.dll" (ByVal nSave As Integer, _
            ByVal pstrBMPFName As String) As Integer
        Public Declare Ansi Function K_Get_Graphic_ColorBMP_Mem Lib "lqrx.dll" Alias "_Z26K_Get_Graphic_ColorBMP_MemiiiiicPKcPKh" ( _
            ByVal x As Integer, ByVal y As Integer, ByVal nWidth As Integer, ByVal nHeight As Integer, _
            ByVal mem_mode As Integer, ByVal format As Byte, ByVal id_name As String, ByVal data As Byte()) As Integer
        Public Declare Ansi Function K_Set_PrinterDC Lib "lqrx.dll" (ByVal dc As IntPtr) As Integer
        Public Declare Ansi Function K_Prn_Text_TrueType Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal FSize As Integer, ByVal FType As String, ByVal Fspin As Integer, ByVal FWeight As Integer, _
            ByVal FItalic As Integer, ByVal FUnline As Integer, ByVal FStrikeOut As Integer, _
            ByVal id_name As String, ByVal data As String, ByVal mem_mode As Integer) As Integer
        Public Declare Ansi Function K_Prn_Text_TrueType_W Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal FHeight As Integer, ByVal FWidth As Integer, ByVal FType As String, ByVal Fspin As Integer, _
            ByVal FWeight As Integer, ByVal FItalic As Integer, ByVal FUnline As Integer, _
            ByVal FStrikeOut As Integer, ByVal id_name As String, ByVal data As String, ByVal mem_mode As Integer) As Integer
        Public Declare Ansi Function K_Prn_Text_TrueType_Uni Lib "lqrx.dll" (ByVal x As Integer, _
            ByVal y As Integer, ByVal FSize As Integer, ByVal FType As String, ByVal Fspin As Integer, _
            ByVal FWeight As Integer, ByVal FItalic As Integer, ByVal FUnline As Integer, _
            ByVal FStrikeOut As Integer, ByVal id_name As String, ByVal data As Byte(), ByVal format As Integer, _
            ByVal mem_mode As Integer) As Integer
        Public Declare Ansi Function K_Prn_Text_TrueType_UniB Lib "lqrx.dll" (ByVal x As Integer, _
            ByVal y As Integer, ByVal FSize As Integer, ByVal FType As String, ByVal Fspin As Integer, _
            ByVal FWeight As Integer, ByVal FItalic As Integer, ByVal FUnline As Integer, _
            ByVal FStrikeOut As Integer, ByVal id_name As String, ByVal data As Byte(), ByVal format As Integer, _
            ByVal mem_mode As Integer) As Integer
        Public Declare Ansi Function K_Draw_Diagonal Lib "lqrx.dll" (ByVal mem_mode As Integer, _
            ByVal x As Integer, ByVal y As Integer, ByVal width As Integer, ByVal height As Integer, _
            ByVal thickness As Integer, ByVal direction As Integer, ByVal id_name As String) As Integer
        Public Declare Ansi Function K_Draw_Ellipse Lib "lqrx.dll" (ByVal mem_mode As Integer, ByVal x As Integer, _
            ByVal y As Integer, ByVal width As Integer, ByVal height As Integer, ByVal thickness As Integer, _
            ByVal fill As Integer, ByVal id_name As String) As Integer
        Public Declare Ansi Function K_GetUSBBufferLen Lib "lqrx.dll" () As Integer
        Public Declare Ansi Function K_EnumUSB Lib "lqrx.dll" (ByVal pbuf As Byte()) As Integer
        Public Declare Ansi Function K_GetUSBDeviceInfo Lib "lqrx.dll" (ByVal nPort As Integer, _
            ByVal pDeviceName As StringBuilder, ByRef pDeviceNameLen As Integer, _
            ByVal pDevicePath As StringBuilder, ByRef pDevicePathLen As Integer) As Integer
        Public Declare Ansi Function K_GetNetPrinterBufferLen Lib "lqrx.dll" () As Integer
        Public Declare Ansi Function K_EnumNetPrinter Lib "lqrx.dll" (ByVal pbuf As Byte()) As Integer
        Public Declare Ansi Function K_CreateUSBPort Lib "lqrx.dll" (ByVal nPort As Integer) As Integer
        Public Declare Ansi Function K_CreateNetPort Lib "lqrx.dll" (ByVal nPort As Integer) As Integer
        Public Declare Ansi Function K_Open_ChineseFont Lib "lqrx.dll" (ByVal path As String) As Integer
        Public Declare Ansi Function K_Prn_Text_Chinese Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal fonttype As UInteger, ByVal id_name As String, ByVal data As String, ByVal mem_mode As Integer) As Integer
        Public Declare Ansi Function K_Make_SoftFont Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal font_id As Integer, ByVal hor_factor As UInteger, _
            ByVal ver_factor As UInteger, ByVal dpi As Integer, ByVal logfont As IntPtr, ByVal data As String, _
            ByVal download_mode As Integer) As Integer
        Public Declare Ansi Function K_Prn_Text_SoftFont Lib "lqrx.dll" (ByVal x As Integer, ByVal y As Integer, _
            ByVal ori As Integer, ByVal font_id As Integer, ByVal hor_factor As UInteger, _
            ByVal ver_factor As UInteger, ByVal data As String) As Integer

    End Module

End Namespace
