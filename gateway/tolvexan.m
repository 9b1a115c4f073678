% TOLVEXAN  Read and write CFS data files, one library operation a call.
%
%   [out1, out2, ...] = tolvexan(command, in1, in2, ...)
%
%   command names one of the 27 commands below, exactly (case included);
%   the inputs after it are the command's own. Each command hands its
%   inputs to one operation of the CFS library and returns what the library
%   gives back. The functions cfsinfo, cfsread, cfswrite, cfsdisp and
%   cfsplot read and write whole recordings in one call on top of these
%   commands, where the package has them.
%
%   Example: channel 0 of data section 1, in the units of its y axis.
%     h = tolvexan('cfsOpenFile', 'recording.cfs', 0, 0);
%     [~, ~, ~, dataType, ~, ~, ~] = tolvexan('cfsGetFileChan', h, 0);
%     [~, points, yScale, yOffset, ~, ~] = tolvexan('cfsGetDSChan', h, 0, 1);
%     v = tolvexan('cfsGetChanData', h, 0, 1, 0, points, dataType);
%     v = v * yScale + yOffset;
%     r = tolvexan('cfsCloseFile', h);
%
%   A name that is not a command prints "Error: Unknown CFS command:
%   <name>!!!" and returns nothing; a name with a zero character inside is
%   no command either, and the line shows each zero as \0. A call without a
%   command name prints the list of commands.
%
% CONVENTIONS
%
%   Outputs. Each command shown with outputs below needs exactly that many
%   outputs. Asked for another number, cfsOpenFile and cfsCreateCFSFile
%   raise an error; every other such command gives the warning quoted with
%   it and does nothing at all: no library call, no output. So a close
%   called as a statement, tolvexan('cfsCloseFile', h), leaves the file
%   open. Commands shown without outputs accept any number and return
%   nothing.
%
%   Messages. Errors end the call; Octave shows them as "tolvexan: <text>".
%   Warnings about the number of inputs or outputs, or the rows of
%   cfsWriteData's data, end the command too, without a library call or an
%   output; the other warnings say what the command does instead.
%
%   Numbers. Every numeric input is a real numeric or logical value; its
%   first element is used, truncated toward zero (2.9 reads as 2, -2.9 as
%   -2; NaN and Inf as 0), and its low 32 bits are passed on as a signed
%   integer, or its low 16 bits where an input says "16 bits". An empty,
%   complex, character, cell or struct value raises the error "<command>:
%   <name> must be a real numeric or logical value with at least one
%   element"; a missing one "<command>: <name> is missing".
%
%   Texts. A text input is a character row; one that is longer than the
%   limit given (in bytes) is cut to it without a message, at the last whole
%   UTF-8 character that fits, except a file name, which is used whole or
%   not at all (fName below). Anything else raises the error "<command>:
%   <name> must be a character array".
%
%   Numbering.
%     channels         from 0 to channels - 1
%     file variables   from 0; file variable 0 is the writer stamp, which
%                      cfsCreateCFSFile writes, so a script's own file
%                      variables start at 1
%     section vars     data-section variables, from 0
%     data sections    from 1 to sections; 0 names the section being
%                      assembled in a file that is being written (created
%                      by cfsCreateCFSFile and not yet closed)
%     elements         firstEl counts a channel's elements from 0
%     flags            16 per data section, numbered 0 to 15
%     varKind          its low 16 bits: 0 names a file variable, any other
%                      value a data-section variable (65536 is a file
%                      variable)
%
%   Units. startOffset, lSize and every size reported in bytes (cfsGetDSSize,
%   cfsFileSize) count bytes; points, numEl and firstEl count elements of
%   the channel's data type; spacing counts bytes from one element of a
%   channel to its next.
%
%   Scales. yScale, yOffset, xScale and xOffset are stored as IEEE singles,
%   rounded to nearest: 0.1 reads back as 0.10000000149011612. A stored
%   element v stands for the value v * yScale + yOffset, and element i lies
%   at x = xOffset + i * xScale; the commands return stored values, cfsread
%   applies the scales.
%
%   Dates and times. The library stamps a file at its creation with the
%   local date DD/MM/YY and time HH:MM:SS.
%
%   Results. A command that returns a result r returns 0 for success and a
%   negative result code for a refusal (RESULT CODES below). The commands
%   that return nothing, and the reading commands, drop the library's
%   result: a refused cfsSetFileChan shows only in cfsFileError, a refused
%   read returns zeros or empty texts.
%
%   Library. The module binds the library libcfs32.so (CFS32.dll on
%   Windows) on the first command that needs it, through the search path
%   (LD_LIBRARY_PATH first) or else from beside the module. A library that
%   cannot be loaded, or lacks an operation, raises an error that names
%   the library and the ordinal of the operation and says why; nothing else
%   happens.
%
% DATA TYPE CODES
%
%   code  element                         bytes  read back as a double
%   2     signed 16-bit integer (int16)     2    exactly
%   3     unsigned 16-bit integer (uint16)  2    exactly
%   4     signed 32-bit integer (int32)     4    exactly
%   5     IEEE single                       4    widened exactly
%   6     IEEE double                       8    unchanged
%   7     text (variables only)        varSize   as a character row
%
%   Written, a value is truncated toward zero for codes 2 to 4 and its low
%   16 (codes 2, 3) or 32 bits (code 4) are stored: 70000 stores 4464 and
%   -1 stores 65535 under code 3; NaN and Inf store 0. Code 5 stores the
%   nearest single (beyond its range, an infinity).
%
% FILE MODES
%
%   A file being written (cfsCreateCFSFile) allows everything until it is
%   closed. A file opened with enableWrite 0 is read only: every change is
%   refused (-6). A file opened with enableWrite 1 is being edited and
%   allows what a file being written allows: writing into the section
%   being assembled (0), inserting, appending, clearing and removing
%   sections, which renumber as while writing, and changing the comment,
%   variable values, channel descriptions, flags and bytes inside
%   sections. Until it is first changed, its section 0 is empty and has
%   the channel descriptions and variable values of the file's last
%   section. Refused (-6) is what would make stored samples read
%   otherwise: a file channel's data type or spacing while any section
%   holds bytes (its names, units, kind and other channel may change).
%   The numbers of channels and variables stay as created. An edit is
%   durable once committed (cfsCommitCFSFile, cfsCloseFile); a removed
%   section's bytes are then gone from the file.
%
% FILE COMMANDS
%
%   h = tolvexan('cfsCreateCFSFile', fName, com, bSize, chan, FVs, DSVs, DSVAindex)
%     Creates a file from the variable descriptions that cfsSetVarDesc
%     holds, replacing an existing file of that name once the new one is
%     complete, and opens it for writing.
%     fName      the file's name, at most 1023 characters
%     com        the file's comment; the library keeps 72 characters
%     bSize      block size, 0 or more; kept with the file, no effect here
%     chan       number of channels, 0 to 1024
%     FVs        number of file variables, 1 to 100, file variable 0 (the
%                writer stamp) included; 0 counts as 1 (16 bits)
%     DSVs       number of data-section variables, 0 to 100
%     DSVAindex  optional, 16 bits: which of the two held sets of
%                data-section variable descriptions to use, 0 (default) or 1
%     h          the file handle (0 to 127) or a negative result code; a
%                file that is open is not created over (-2)
%     File variables 0 to FVs - 1 and data-section variables 0 to DSVs - 1
%     of set DSVAindex must all be described (data type codes 2 to 7), or
%     the library refuses the file (-10). File variable 0 is always made
%     the writer stamp first: description "Written from Matlab", units
%     "tolvexan", code 2, and after creation the value 1600; its varSize
%     stays what cfsSetVarDesc gave.
%     Errors: "cfsCreateCFSFile: not enough parameters: need fName, com,
%     bSize, chan, FVs, DSVs, (DSVAindex)" with fewer than 6 inputs;
%     "cfsCreateCFSFile: fName must have at most 1023 characters" and
%     "cfsCreateCFSFile: fName must not contain a zero character", before
%     anything is created;
%     "cfsCreateCFSFile: FVs must be from 0 to 100" and "cfsCreateCFSFile:
%     DSVs must be from 0 to 100"; "One output argument is required!"
%     unless exactly one output is asked for. Warning: "cfsCreateCFSFile:
%     DSVAindex must be 0 or 1, setting to 0", and set 0 is used.
%
%   h = tolvexan('cfsOpenFile', fName, enableWrite, memoryTable)
%     Opens an existing file.
%     fName        the file's name, at most 1023 characters
%     enableWrite  0: read only; 1: for editing (FILE MODES); other values
%                  are refused (-10)
%     memoryTable  accepted and ignored
%     h            the file handle (0 to 127) or a negative result code; a
%                  file open for writing or editing is not opened again,
%                  and a file open at all is not opened for editing (-2)
%     Errors: "cfsOpenFile: incorrect parameters: need filename,
%     enableWrite, memoryTable" unless there are exactly 3 inputs;
%     "cfsOpenFile: fName must have at most 1023 characters" and
%     "cfsOpenFile: fName must not contain a zero character";
%     "cfsOpenFile: one output argument is required!" unless exactly one
%     output is asked for.
%
%   r = tolvexan('cfsCommitCFSFile', h)
%     Makes everything written to the file so far durable; a crash later
%     leaves the file as of this commit. A read-only file commits nothing
%     and returns 0.
%     Error: "cfsCommitCFSFile: not enough parameters: need file handle"
%     without h; inputs after h are ignored. Warning: "cfsCommitCFSFile: one
%     output argument is required!".
%
%   r = tolvexan('cfsCloseFile', h)
%     Commits and closes the file; the handle is free for the next open. A
%     section still being assembled (not inserted or appended) is dropped.
%     Error: "cfsCloseFile: not enough parameters: need file handle"
%     without h; inputs after h are ignored. Warning: "cfsCloseFile: one
%     output argument is required!", and the file stays open.
%
%   bytes = tolvexan('cfsFileSize', h)
%     The size of the file on disk in bytes (at most 2^31 - 1), or a
%     negative result code.
%     Error: "cfsFileSize: not enough parameters for cfsFileSize: need file
%     handle" unless there is exactly 1 input. Warning: "cfsFileSize: one
%     output argument is required!".
%
%   [r, handle, operation, error] = tolvexan('cfsFileError')
%     The library's record of the first refusal since the last call, which
%     this call clears. r is 1 when a refusal was recorded, else 0 (and the
%     other three are 0); handle is the file's handle (-1 when the
%     operation named no open file: creating, opening, cfsDSFlagValue);
%     operation is the ordinal of the operation (ORDINALS below); error is
%     its result code. Later refusals are not recorded until it is read.
%     Inputs are ignored. Warning: "cfsFileError: four output arguments are
%     required!".
%
%   [time, date, comment] = tolvexan('cfsGetGenInfo', h)
%     The time (HH:MM:SS) and date (DD/MM/YY) of the file's creation and
%     its comment (at most 72 characters); empty texts when refused.
%     Warnings: "cfsGetGenInfo: one input parameter (filehandle) needed"
%     unless there is exactly 1 input, and nothing is returned;
%     "cfsGetGenInfo: three output arguments are required!".
%
%   [channels, fileVars, dsVars, sections] = tolvexan('cfsGetFileInfo', h)
%     The numbers of channels, of file variables (file variable 0
%     included), of data-section variables and of data sections (the one
%     being assembled not counted); zeros when refused.
%     Warnings: "cfsGetFileInfo: one input parameter (filehandle) needed"
%     unless there is exactly 1 input, and nothing is returned;
%     "cfsGetFileInfo: output argument is required!" unless exactly four
%     outputs are asked for.
%
%   tolvexan('cfsSetComment', h, comment)
%     Sets the file's comment, cut to 72 characters. Allowed while the file
%     is written or edited; the result is not returned.
%     Warning: "cfsSetComment: not enough parameters: need 2 - see CFS
%     definitions" with fewer than 2 inputs; inputs after comment are
%     ignored.
%
% VARIABLE COMMANDS
%
%   tolvexan('cfsSetVarDesc', handle, varNo, varKind, varSize, varType, units, description, DSVAindex)
%     Describes a variable for the next cfsCreateCFSFile. Calls no library
%     operation: the module holds 100 file variable descriptions and two
%     sets of 100 data-section variable descriptions, zero when it loads,
%     each kept until it is described again.
%     handle       any number; not used (no file exists yet), 0 by custom
%     varNo        the variable's number, 0 to 99 (16 bits)
%     varKind      16 bits; 0: a file variable; else a data-section variable
%     varSize      16 bits; for a text (code 7) the most characters its
%                  values keep; kept with the description otherwise
%     varType      data type code, 2 to 7 (low 8 bits); not checked here:
%                  cfsCreateCFSFile refuses a file with another code (-10)
%     units        at most 8 characters
%     description  at most 20 characters
%     DSVAindex    optional, 16 bits, data-section variables only: the set,
%                  0 (default) or 1; ignored for a file variable
%     Error: "cfsSetVarDesc: varNo must be from 0 to 99". Warnings:
%     "cfsSetVarDesc: not enough parameters: need handle, varNo, varKind,
%     varSize, varType, units, description, (DSVAindex)" with fewer than 7
%     inputs, and nothing changes; "cfsSetVarDesc: DSVAindex must be 0 or
%     1, setting to 0", and set 0 is used.
%
%   tolvexan('cfsSetVarVal', h, varNo, varKind, dataSection, value, DSVAindex)
%     Sets a variable's value in a file being written or edited.
%     varNo        the variable's number, from 0
%     varKind      16 bits; 0: a file variable; else a data-section variable
%     dataSection  for a data-section variable, its section (1 to sections,
%                  or 0 for the one being assembled); ignored otherwise
%     value        converted by the data type code that cfsSetVarDesc holds
%                  for this variable (not by the file): codes 2 to 4 a number
%                  truncated toward zero, code 5 rounded to a single, code 6
%                  a double, code 7 a text cut to the held varSize
%     DSVAindex    optional, 16 bits: the held set to look the code up in,
%                  0 (default) or 1
%     The library stores the value by the file's own description, so the
%     held descriptions should be those the file was created with; where
%     they differ it reads the value converted as above, followed by zero
%     bytes (a text ends at its first zero), and nothing beyond. A
%     section assembled after an insert or append starts with the values
%     of the section before it. The result is not returned.
%     Errors: "Wrong data type or vType not set" when the held code is not
%     2 to 7 (the variable was never described); "cfsSetVarVal: varNo must
%     be from 0 to 99". Warnings: "cfsSetVarVal: not enough parameters need
%     handle,varNo,varKind,dataSection,value, (DSVAindex)" with fewer than 5
%     inputs; "cfsSetVarVal: DSVAindex must be 0 or 1, setting to 0".
%
%   [varSize, varType, units, description] = tolvexan('cfsGetVarDesc', h, varNo, varKind)
%     A variable's description as the file holds it: its size (16 bits),
%     data type code, units and description; 0 and empty texts when refused.
%     varNo from 0; varKind (16 bits) 0 for a file variable, else a
%     data-section one.
%     Prints "Three input parameters - filehandle, varNo, varKind - are
%     needed!" (no line end) unless there are exactly 3 inputs, and returns
%     nothing. Warning: "cfsGetVarDesc: four output arguments are required!".
%
%   value = tolvexan('cfsGetVarVal', h, varNo, varKind, dSect, varType, varSize)
%     A variable's value.
%     varNo    the variable's number, from 0
%     varKind  16 bits; 0: a file variable; else a data-section variable
%     dSect    for a data-section variable, its section (1 to sections, or
%              0 for the one being assembled); ignored otherwise
%     varType  16 bits: the data type code to read the value as, the one
%              cfsGetVarDesc reports; 2 to 6 give a number, 7 a text
%     varSize  optional, 16 bits, code 7 only: the most characters returned
%              (negative: none); without it the whole text
%     value    the number or text; 0 or '' when refused
%     With a varType other than 2 to 7 the command returns nothing and says
%     nothing (so "value = ..." fails in the caller). Warnings:
%     "cfsGetVarVal: five or 6 input parameters - filehandle, varNo,
%     varKind, dSect, varType (varSize)- are needed!" unless there are 5 or
%     6 inputs; "cfsGetVarVal: one output argument is required!".
%
% CHANNEL COMMANDS
%
%   tolvexan('cfsSetFileChan', h, channel, chanName, yUnits, xUnits, dataType, dataKind, spacing, other)
%     Describes a channel for the whole file, while it is being written or
%     edited; an edit keeps dataType and spacing while any section holds
%     bytes (-6). A new file's channels start as empty texts, type 2, kind
%     0, spacing 2, other 0. The result is not returned.
%     channel   the channel's number, from 0
%     chanName  at most 20 characters
%     yUnits    units of the values, at most 8 characters
%     xUnits    units of the x axis, at most 8 characters
%     dataType  data type code of its elements, 2 to 6
%     dataKind  kept as given, -128 to 127
%     spacing   bytes from one element of the channel to its next inside a
%               section: the element size for a channel of its own, more
%               when channels interleave (two int16 channels: 4); from the
%               element size to 32767
%     other     kept as given, -32768 to 32767 (a related channel's number)
%     Values outside these ranges are refused (-10).
%     Warning: "cfsSetFileChan: not enough parameters: need 9 - see CFS
%     definitions" with fewer than 9 inputs; later inputs are ignored.
%
%   tolvexan('cfsSetDSChan', h, channel, dataSection, startOffset, points, yScale, yOffset, xScale, xOffset)
%     Describes a channel in one data section, in a file being written or
%     edited. A section assembled after an insert or append starts with the
%     descriptions of the section before it. The result is not returned.
%     channel      the channel's number, from 0
%     dataSection  1 to sections, or 0 for the section being assembled
%     startOffset  byte offset of the channel's element 0 in the section's
%                  bytes, 0 or more
%     points       number of elements of the channel in the section, 0 or
%                  more
%     yScale, yOffset, xScale, xOffset
%                  stored as singles (CONVENTIONS, Scales)
%     Warning: "cfsSetDSChan: not enough parameters: need 9 - see CFS
%     definitions" with fewer than 9 inputs; later inputs are ignored.
%
%   [chanName, yUnits, xUnits, dataType, dataKind, spacing, other] = tolvexan('cfsGetFileChan', h, channel)
%     A channel's file description, as cfsSetFileChan describes it; empty
%     texts and zeros when refused.
%     Warnings: "cfsGetFileChan: not enough parameters - need 2: file handle
%     and channel number" with fewer than 2 inputs; "cfsGetFileChan: seven
%     output arguments are required!".
%
%   [startOffset, points, yScale, yOffset, xScale, xOffset] = tolvexan('cfsGetDSChan', h, channel, dataSection)
%     A channel's description in one data section, as cfsSetDSChan
%     describes it, the scales widened exactly from singles; zeros when
%     refused.
%     Warnings: "cfsGetDSChan: not enough parameters: need 3: file handle,
%     channel number & dataSection" with fewer than 3 inputs; "cfsGetDSChan:
%     six output arguments are required!".
%
% DATA COMMANDS
%
%   r = tolvexan('cfsWriteData', h, dataSection, startOffset, datatype, data)
%     Writes a row of values as stored elements into a section's bytes, in
%     pieces of at most 65528 bytes; the layout of channels in the section
%     is the caller's (cfsSetDSChan tells the reader).
%     dataSection  0: the section being assembled, which grows to take the
%                  data (bytes not written read as 0); 1 to sections: an
%                  existing section, inside its size (-10 otherwise)
%     startOffset  byte offset in the section at which writing starts
%     datatype     16 bits: the stored data type code, 2 to 6
%                  (DATA TYPE CODES for the conversion)
%     data         a real double row (1 x N; an empty one writes nothing)
%     r            the result of the last piece; 0 when nothing is written.
%                  A write whose end would pass 2^31 - 1 bytes goes to the
%                  library only as the piece that crosses that limit, so it
%                  is refused (-10) and nothing of it is written
%     Errors: "cfsWriteData: file closed - datatype not supported" for a
%     datatype other than 2 to 6, after closing the file (when h is 0 or
%     more in 16 bits); "cfsWriteData: data must be a real double array";
%     "cfsWriteData: data not written - at most <n> elements of datatype
%     <code> fit in one call" when the bytes pass 2^31 - 1. Warnings:
%     "cfsWriteData: not enough parameters: need 5 - see help file" unless
%     there are exactly 5 inputs; "cfsWriteData: data not written - only 1
%     row vectors are allowed" for data of more than one row;
%     "cfsWriteData: one output argument is required!". None of them
%     writes anything.
%
%   data = tolvexan('cfsGetChanData', h, channel, dSect, firstEl, numEl, datatype)
%     numEl elements of one channel from element firstEl, as a numEl x 1
%     column of doubles, read in pieces of at most 32767, 16383 or 8191
%     elements (2-, 4- or 8-byte types).
%     dSect     1 to sections, or 0 for the section being assembled
%     firstEl   the first element, from 0
%     numEl     number of elements, 1 or more
%     datatype  16 bits: the channel's own dataType (cfsGetFileChan), 2 to
%               6; the library delivers elements of the channel's type
%     Elements past the channel's points, or past the section's bytes, come
%     back as 0. A piece of which the library delivers nothing warns "An
%     error has occurred during reading the channel data!" and stays 0; the
%     read goes on. When a piece delivers fewer elements than it asked for,
%     one more warning at the end says "cfsGetChanData: only <k> of the <n>
%     requested elements exist".
%     Errors: "Unrecognised or unsupported data type, file closed" for a
%     datatype other than 2 to 6, after closing the file; "cfsGetChanData:
%     numEl must be from 1 to <n> for datatype <code>"; for a read of more
%     than 64 MiB, which first asks the library for the channel's points,
%     "cfsGetChanData: firstEl and numEl pass the end of the channel's <n>
%     points", before anything is allocated (the file stays open). Prints
%     "numElements=0 is not supported" for numEl 0 and returns nothing.
%     Warnings: "cfsGetChanData: not enough parameters: need 6: handle,
%     channel, dSect, firstEl, numEl, datatype" with fewer than 6 inputs;
%     "cfsGetChanData: one output argument is required!".
%
%   data = tolvexan('cfsReadData', h, dataSection, startOffset, points, datatype)
%     The stored values of a section's bytes from byte startOffset, points
%     elements of datatype one after another (interleaved channels come as
%     stored), as a points x 1 column of doubles, read in pieces of at most
%     65534, 65532 or 65528 bytes (2-, 4- or 8-byte types).
%     dataSection  1 to sections, or 0 for the section being assembled
%     startOffset  byte offset in the section
%     points       number of elements, 1 or more
%     datatype     16 bits: data type code, 2 to 6
%     A piece that does not lie inside the section's bytes warns "An error
%     has occurred during reading the channel data!" and stays 0; the read
%     goes on.
%     Errors: "No of points must be > 0"; "Unrecognised or unsupported data
%     type" (the file stays open); "cfsReadData: points must be from 1 to
%     <n> for datatype <code>"; for a read of more than 64 MiB, which first
%     asks the library for the section's size, "cfsReadData: startOffset
%     and points pass the end of the data section's <n> bytes" (or "...
%     the data section, whose size the library does not give (result
%     <code>)"), before anything is allocated. Warnings: "cfsReaddata: not enough
%     parameters: need file handle, dataSection, startOffset, no. of points
%     and datatype" unless there are 5 inputs (a sixth is ignored);
%     "cfsReadData: one output argument is required!".
%
% DATA SECTION COMMANDS
%
%   r = tolvexan('cfsInsertDS', h, dataSection, flagSet)
%     Inserts the section being assembled as section dataSection (1 to
%     sections + 1; 0: after the last), moving later sections up by one, in
%     a file being written or edited. The next section being assembled
%     starts empty, with this one's channel descriptions and variable
%     values.
%     flagSet  the section's flags as one 16-bit word, 0 to 65535: the sum
%              of cfsDSFlagValue(n) for each flag n that is set
%     Warnings: "cfsInsertDS: incorrect parameters: need filehandle,
%     dataSection, flagSet" unless there are exactly 3 inputs; "cfsInsertDS:
%     one output argument is required!".
%
%   r = tolvexan('cfsAppendDS', h, lSize, flagSet)
%     Appends the section being assembled after the last, as cfsInsertDS
%     with dataSection 0, with a size of lSize bytes: 0 keeps the size
%     written, a larger size adds zero bytes, a smaller one is refused
%     (-10). flagSet as for cfsInsertDS.
%     Error: "cfsAppendDS: not enough parameters: need handle, lSize,
%     flagSet" unless there are exactly 3 inputs. Warning: "cfsAppendDS:
%     one output argument is required!".
%
%   tolvexan('cfsRemoveDS', h, dataSection)
%     Removes section dataSection (1 to sections) of a file being written or
%     edited; later sections move down by one. The result is not returned.
%     Warning: "cfsRemoveDS: incorrect parameters: need filehandle,
%     dataSection" unless there are exactly 2 inputs.
%
%   r = tolvexan('cfsClearDS', h)
%     Empties the section being assembled: its bytes go, its channel
%     descriptions and variable values stay.
%     Warnings: "cfsClearDS: incorrect parameters: need filehandle" unless
%     there is exactly 1 input; "cfsClearDS: one output argument is
%     required!".
%
%   bytes = tolvexan('cfsGetDSSize', h, dataSection)
%     The size of a section in bytes (0: the section being assembled, as
%     written so far), or a negative result code.
%     Error: "cfsGetDSSize: not enough parameters: need file handle and
%     dataSection" with fewer than 2 inputs. Warning: "cfsGetDSSize: one
%     output argument is required!".
%
%   value = tolvexan('cfsDSFlagValue', flagNumber)
%     The value of flag flagNumber (16 bits) in a flag word: 2^flagNumber
%     for 0 to 15 (1, 2, 4, ..., 32768); 0 for any other number, which the
%     library records as a refusal (-10) for cfsFileError.
%     Error: "cfsDSFlagValue: not enough parameters: need flag value (0-15)"
%     without flagNumber. Warning: "cfsDSFlagValue: one output argument is
%     required!".
%
%   flags = tolvexan('cfsDSFlags', h, dSect, setit, flagSet)
%     setit 0 (any value but 1, 16 bits): returns the flag word of section
%     dSect (0 when refused). setit 1: sets it to flagSet (16 bits), in a
%     file being written or edited, and returns the word handed over, even
%     when refused (cfsFileError tells). dSect: 1 to sections, or 0 for
%     the section being assembled. Test flag n with
%     bitand(flags, tolvexan('cfsDSFlagValue', n)).
%     Error: "cfsDSFlags: not enough parameters: need handle, dSect and
%     setit (and, perhaps, flagSet)" with fewer than 3 inputs, or setit 1
%     without flagSet. Warning: "cfsDSFlags: one output argument is
%     required!".
%
% RESULT CODES
%
%   The negative results of the project's library, also the error value
%   of cfsFileError. (CFS32.dll on Windows has codes of its own.) The
%   messages of cfsread, cfswrite, cfsinfo, cfsverify and of the Python
%   package give a code with the first words of its meaning here.
%
%   code  meaning
%    -1   no free handle: 128 files are open
%    -2   the file cannot be created or opened: no such file, no access,
%         or it is open already in a way that excludes this one
%    -3   not a data file of this library, or damaged, or a journal beside
%         it that belongs to another file (the file is left as it is)
%    -4   read or write failure of the storage; after a failure that lost
%         changes the library had accepted, the handle answers -4 to all
%         but cfsCloseFile, and the file keeps its last committed state;
%         also from cfsCommitCFSFile and cfsCloseFile (and the first
%         change after opening or a commit) when the file's name no longer
%         leads to the file open for writing: removed, or another file
%         renamed over it. Its work since the last commit is then gone, and
%         whatever file now has the name is left untouched
%    -5   the handle names no open file
%    -6   not allowed in this file's mode (FILE MODES)
%    -7   bad channel number, or number of channels
%    -8   no such data section (a bad data-section number), or no room
%         for another section
%    -9   bad variable number or kind, or number of variables
%   -10   bad argument: a size, offset, count, flag, type code or text
%         outside what the operation takes
%   -11   out of memory
%   -12   stored bytes fail their checksum: the file is damaged there. A
%         read that meets them (cfsReadData, cfsGetChanData, cfsGetDSChan,
%         cfsGetVarVal, cfsGetDSSize, cfsDSFlags) is refused for that
%         piece and delivers none of them; a failed piece of the data
%         commands warns "An error has occurred during reading the channel
%         data! Stored bytes fail their checksum (-12): the file is damaged
%         there." (cfsGetChanData says so where the library has operation
%         110). The other sections still read. Damage to the file's own
%         descriptions is found by cfsOpenFile (-3). cfsverify checks a
%         whole file.
%
% ORDINALS
%
%   cfsFileError names the failed operation by its ordinal:
%    2 cfsCreateCFSFile    11 cfsSetVarVal        20 cfsGetChanData
%    3 cfsSetFileChan      12 cfsCloseFile        21 cfsGetDSSize
%    4 cfsSetDSChan        13 cfsOpenFile         22 cfsReadData
%    5 cfsWriteData        14 cfsGetGenInfo       23 cfsDSFlagValue
%    6 cfsClearDS          15 cfsGetFileInfo      24 cfsDSFlags
%    8 cfsInsertDS         16 cfsGetVarDesc       25 cfsFileError
%    9 cfsRemoveDS         17 cfsGetVarVal        26 cfsCommitCFSFile
%   10 cfsSetComment       18 cfsGetFileChan      27 cfsFileSize
%                          19 cfsGetDSChan        28 cfsAppendDS
%   cfsCreateCFSFile also calls 11 to give the writer stamp its value,
%   cfsWriteData and cfsGetChanData call 12 when they refuse a datatype, and
%   reads of more than 64 MiB call 19 (cfsGetChanData) or 21 (cfsReadData)
%   first.
%
% LIMITS
%
%   open files at once               128 (handles 0 to 127)
%   channels in a file               0 to 1024
%   file variables in a file         1 to 100 (file variable 0 included)
%   data-section variables           0 to 100
%   data sections in a file          32767
%   bytes in a data section          2^31 - 1
%   elements in one call of cfsWriteData, cfsGetChanData, cfsReadData
%                                    (2^31 - 1) / element size, rounded down
%   channel spacing                  32767 bytes
%   file name                        1023 characters
%   comment                          72 characters
%   channel name, variable description  20 characters
%   units                            8 characters
%   text variable value              varSize characters, at most 32767
%
%   See also cfsread, cfswrite, cfsinfo, cfsdisp, cfsplot, and
%   examples/write_and_read_example.m for all 27 commands at work.
