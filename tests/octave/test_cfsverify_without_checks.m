% Against the recording double, which lacks the library's operations 111
% (file checks) and 112 (check every page): cfsverify takes the format
% version from the file's header and checksums from the version, and says
% that the structure was not checked, never that it is sound.

%!function f = header_of_version (v)
%!  % A file whose database header holds format version v (bytes 60-63).
%!  f = [tempname() '.cfs'];
%!  b = zeros (1, 100, 'uint8');
%!  b(61:64) = uint8 ([0 0 0 v]);
%!  fid = fopen (f, 'w');
%!  fwrite (fid, b, 'uint8');
%!  fclose (fid);
%!endfunction

%!test
%! cases = {2, true, 'all'; 1, false, 'not known'};
%! for k = 1:rows (cases)
%!   [v, sums, summed] = cases{k, :};
%!   f = header_of_version (v);
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 15, {0, 1, 0, 0});
%!   r = cfsverify (f);
%!   assert_same ([r.version r.checksums], [v sums], sprintf ('version %d', v));
%!   assert_same (r.summed, summed, sprintf ('summed, version %d', v));
%!   assert_same (r.structure, 'not checked', sprintf ('structure, version %d', v));
%!   assert (isempty (r.damaged), 'damage found');
%!   out = evalc ('cfsverify (f)');
%!   assert (! isempty (strfind (out, 'structure not checked')), out);
%!   assert (! isempty (calls_of (12)), 'the file was not closed');
%!   delete (f);
%! end
