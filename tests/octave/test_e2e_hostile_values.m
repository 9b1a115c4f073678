% End to end with the project's own library: values whose held description
% differs from the file's, varKind values beyond 16 bits, and reads far past
% the end of the data. Under the sanitizer build every library read of a
% value is checked too.

%!test
%! % Operation 11 reads a value by the file's own description, from a
%! % zero-filled area of 32768 bytes: a description changed after creation,
%! % a file opened with other descriptions held, and varKind 65536 (a file
%! % variable for module and library alike) all read within the area.
%! file = [tempname() '.cfs'];
%! unwind_protect
%!   tolvexan ('cfsSetVarDesc', 0, 1, 0, 0, 6, '', 'double');
%!   tolvexan ('cfsSetVarDesc', 0, 2, 0, 32767, 7, '', 'longest text');
%!   tolvexan ('cfsSetVarDesc', 0, 0, 1, 0, 6, '', 'section double');
%!   h = tolvexan ('cfsCreateCFSFile', file, '', 1, 1, 3, 1);
%!   assert (h >= 0);
%!   sectionBefore = tolvexan ('cfsGetVarVal', h, 0, 1, 0, 6);
%!   % Described again after creation: 1 as int16, 2 as double.
%!   tolvexan ('cfsSetVarDesc', 0, 1, 0, 0, 2, '', '');
%!   tolvexan ('cfsSetVarDesc', 0, 2, 0, 0, 6, '', '');
%!   tolvexan ('cfsSetVarVal', h, 1, 0, 0, -2);
%!   tolvexan ('cfsSetVarVal', h, 2, 0, 0, pi);
%!   % File variable 0 (the stamp, int16), reached through varKind 65536.
%!   tolvexan ('cfsSetVarVal', h, 0, 2^16, 0, 77);
%!   assert (tolvexan ('cfsGetVarVal', h, 0, 2^16, 0, 2), 77);
%!   assert (tolvexan ('cfsGetVarVal', h, 0, 1, 0, 6), sectionBefore);
%!   [~, type, ~, desc] = tolvexan ('cfsGetVarDesc', h, 0, 2^16);
%!   assert ({type, desc}, {2, 'Written from Matlab'});
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%!   minus2 = typecast ([typecast(int32(-2), 'uint8'), zeros(1, 4, 'uint8')], 'double');
%!   piText = char (typecast (pi, 'uint8'));
%!   expected = {77, minus2, piText};
%!   check = @(h) cellfun (@(v, t) tolvexan ('cfsGetVarVal', h, v, 0, 0, t), ...
%!                         {0, 1, 2}, {2, 6, 7}, 'UniformOutput', false);
%!   h = tolvexan ('cfsOpenFile', file, 1, 0);
%!   assert (check (h), expected);
%!   % Opened with other descriptions held: 2 now held as int16 (a 4-byte
%!   % integer in the area), a text of 32767 in the file.
%!   tolvexan ('cfsSetVarDesc', 0, 2, 0, 0, 2, '', '');
%!   tolvexan ('cfsSetVarVal', h, 2, 0, 0, 65);
%!   tolvexan ('cfsSetVarVal', h, 1, 0, 0, 3);
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%!   h = tolvexan ('cfsOpenFile', file, 0, 0);
%!   three = typecast (uint8 ([3 0 0 0 0 0 0 0]), 'double');
%!   assert (check (h), {77, three, 'A'});
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect

%!test
%! % A read far past the end of a section is refused with the command's
%! % own error before anything is allocated; the file stays open and reads
%! % as before.
%! file = [tempname() '.cfs'];
%! unwind_protect
%!   h = tolvexan ('cfsCreateCFSFile', file, '', 1, 1, 1, 0);
%!   tolvexan ('cfsSetFileChan', h, 0, 'c', 'y', 'x', 2, 0, 2, 0);
%!   assert (tolvexan ('cfsWriteData', h, 0, 0, 2, 1:500), 0);
%!   tolvexan ('cfsSetDSChan', h, 0, 0, 0, 500, 1, 0, 1, 0);
%!   assert (tolvexan ('cfsInsertDS', h, 0, 0), 0);
%!   cases = {
%!     'cfsReadData',    {h, 1, 1172454541, 982070116, 2}, 'cfsReadData: startOffset and points pass the end of the data section''s 1000 bytes'
%!     'cfsReadData',    {h, 9, 0, 2^25 + 1, 2},            'cfsReadData: startOffset and points pass the end of the data section, whose size the library does not give (result -8)'
%!     'cfsGetChanData', {h, 0, 1, 0, 1e9, 2},              'cfsGetChanData: firstEl and numEl pass the end of the channel''s 500 points'
%!     'cfsGetChanData', {h, 0, 1, 400, 2^24 + 1, 6},       'cfsGetChanData: firstEl and numEl pass the end of the channel''s 500 points'
%!   };
%!   for i = 1:rows (cases)
%!     [cmd, args, msg] = cases{i,:};
%!     r = run_cmd (1, cmd, args{:});
%!     assert (ends_with (r.error, msg), sprintf ('case %d: %s', i, r.error));
%!     assert (isequal (tolvexan ('cfsGetChanData', h, 0, 1, 0, 500, 2), (1:500)'));
%!   end
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
