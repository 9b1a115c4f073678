% Texts cut to their fields in bytes end at the last whole UTF-8 character
% that fits: a character of 2, 3 or 4 bytes placed at every position around
% each limit of the commands that cut texts.

%!function t = cut_expected (text, at, width, limit)
%!  if (numel (text) <= limit)
%!    t = text;
%!  elseif (at + width <= limit || at >= limit)
%!    t = text(1:limit);
%!  else
%!    t = text(1:at);
%!  end
%!endfunction

%!test
%! % cfsSetComment (72 bytes), the channel name (20) and units (8) of
%! % cfsSetFileChan, and a text read back by cfsGetVarVal with varSize 8.
%! chars = {char([194 176]), char([226 130 172]), char([240 159 152 128])};
%! for k = 1:numel (chars)
%!   c = chars{k};
%!   for limit = [72 20 8]
%!     for at = limit - 5:limit + 1
%!       text = [repmat('a', 1, at), c, 'bc'];
%!       expected = cut_expected (text, at, numel (c), limit);
%!       what = sprintf ('%d-byte character at %d, limit %d', numel (c), at, limit);
%!       cfsrecorder ('reset');
%!       switch (limit)
%!         case 72
%!           run_cmd (0, 'cfsSetComment', 1, text);
%!           t = calls_of (10).texts{1};
%!         case 20
%!           run_cmd (0, 'cfsSetFileChan', 1, 0, text, 'y', 'x', 2, 0, 2, 0);
%!           t = calls_of (3).texts{1};
%!         case 8
%!           run_cmd (0, 'cfsSetFileChan', 1, 0, 'n', text, 'x', 2, 0, 2, 0);
%!           t = calls_of (3).texts{2};
%!           data_same (double (t), double (expected), what);
%!           cfsrecorder ('reset');
%!           cfsrecorder ('out', 17, {text});
%!           t = tolvexan ('cfsGetVarVal', 1, 0, 0, 0, 7, 8);
%!       end
%!       data_same (double (t), double (expected), what);
%!     end
%!   end
%! end
